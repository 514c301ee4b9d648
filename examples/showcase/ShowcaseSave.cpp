// The showcase's Save Picture: the turned picture, in the format its name says.
#include "Backdrop.h"
#include "PictureErrors.h"
#include "ShowcaseSupport.h"
#include "ShowcaseWork.h"
#include "TShowcaseForm.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

using namespace showcase;

namespace {

// The "description|patterns" entry of the filter whose patterns hold `pattern`, moved first.
std::string FilterFirst(const std::string& filter, const std::string& pattern) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string first, rest;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string entry = parts[i] + "|" + parts[i + 1];
        const std::string patterns = ";" + parts[i + 1] + ";";
        std::string& to =
            first.empty() && patterns.find(";" + pattern + ";") != std::string::npos ? first : rest;
        to += (to.empty() ? "" : "|") + entry;
    }
    return first.empty() ? rest : rest.empty() ? first : first + "|" + rest;
}

} // namespace

// The dialog proposes the opened file's name with the angle, in the opened file's own format
// (its file type listed first, so that it is the one chosen), or PNG when no format writes it.
void TShowcaseForm::SaveButtonClick(TObject* /*Sender*/) {
    if (pictureFile_.empty()) return;
    // The dialog takes the focus; the control that had it gets it back after the work.
    const FocusKept focus(*this);
    const std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(this));
    dialog->SetTitle("Save Picture");
    const std::filesystem::path opened(pictureFile_);
    std::string extension = opened.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension.size() < 2 || !TPicture::FindGraphicClassWithFileExt(extension))
        extension = ".png";
    dialog->SetFilter(FilterFirst(GraphicFormatsFilter(), "*" + extension));
    dialog->SetDefaultExt(extension.substr(1));
    dialog->SetFileName((opened.parent_path() /
                         (opened.stem().string() + Format("-%d", AngleBar->Position()) + extension))
                            .string());
    if (!dialog->Execute()) return;
    SavePicture(dialog->FileName());
}

// At 0° (or a whole turn) the picture itself, bit for bit; at another angle the turned picture's
// bounding box, its corners the backdrop's index (transparent where the format can say so).
std::shared_ptr<TBitmap> TShowcaseForm::Written() {
    TBitmap* turned = xmg->Bmps[Turned];
    if (AngleBar->Position() % 360 == 0)
        return std::shared_ptr<TBitmap>(xmg->Bmps[Picture], [](TBitmap*) {});
    // Without an index of its own, the mask says where the picture is; the writer then says
    // what lies around it (SavePicture).
    if (backdrop_ < 0) return Cropped(*turned, BoundsWithout(*TurnedMask(), 0));
    std::shared_ptr<TBitmap> box = Cropped(*turned, BoundsWithout(*turned, backdrop_));
    box->SetTransparentIndex(backdrop_);
    return box;
}

// A picture that leaves no index free, turned: what lies around it is told by the mask, as the
// format can hold it. PNG and WebP take true colour with alpha; GIF, a palette of its 256
// colours, takes the least used colour merged into its nearest, its index then the clear one;
// JPEG and bitmap files the background colour, in 24 bits.
void TShowcaseForm::AssignMasked(TGraphic& graphic) {
    TBitmap* mask = TurnedMask();
    const TRect box = BoundsWithout(*mask, 0);
    const std::unique_ptr<TBitmap> part = Cropped(*xmg->Bmps[Turned], box),
                                   inside = Cropped(*mask, box);
    auto* image = dynamic_cast<TImageGraphic*>(&graphic);
    if (dynamic_cast<TGIFImage*>(&graphic))
        graphic.Assign(ClearAroundIndexed(*part, *inside).get());
    else if (image && !dynamic_cast<TJPEGImage*>(&graphic))
        image->SetImage(ClearAround(*part, *inside));
    else
        graphic.Assign(OnBackdrop(*part, *inside).get());
}

void TShowcaseForm::SavePicture(const std::string& fileName) {
    const std::string extension = std::filesystem::path(fileName).extension().string();
    const std::optional<TGraphicClass> format =
        extension.size() > 1 ? TPicture::FindGraphicClassWithFileExt(extension) : std::nullopt;
    if (!format)
        throw EInvalidGraphicOperation("Cannot save " + fileName + ": " +
                                       (extension.size() > 1
                                            ? "\"" + extension + "\" names no format"
                                            : "the name has no extension") +
                                       " this program writes (" + RegisteredFormatNames() + ")");
    const Work work(*this, "Writing");
    try {
        const std::unique_ptr<TGraphic> graphic = format->Create();
        graphic->OnProgress = ProgressShown();
        if (backdrop_ < 0 && AngleBar->Position() % 360 != 0)
            AssignMasked(*graphic);
        else
            graphic->Assign(Written().get());
        // Written beside the file and renamed over it: a failed write leaves the file as it was.
        graphic->SaveToFile(fileName);
    } catch (...) {
        RethrowSaveError(fileName);
    }
}

// A palette file gives the picture new colours: the indexes stay, their colours change.
