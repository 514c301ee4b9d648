// The showcase's Save Picture: the turned picture, in the format its name says.
#include "PictureErrors.h"
#include "ShowcaseSupport.h"
#include "ShowcaseWork.h"
#include "TShowcaseForm.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/graphics/TPicture.h"

#include <filesystem>
#include <optional>

using namespace showcase;

void TShowcaseForm::SaveButtonClick(TObject* /*Sender*/) {
    if (pictureFile_.empty()) return;
    const std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(this));
    dialog->SetTitle("Save Picture");
    dialog->SetFilter(GraphicFormatsFilter());
    dialog->SetDefaultExt("bmp");
    const std::filesystem::path opened(pictureFile_);
    dialog->SetFileName(
        (opened.parent_path() / (opened.stem().string() + Format("-%d.bmp", AngleBar->Position())))
            .string());
    if (!dialog->Execute()) return;
    SavePicture(dialog->FileName());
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
        graphic->Assign(xmg->Bmps[Turned]);
        // Written beside the file and renamed over it: a failed write leaves the file as it was.
        graphic->SaveToFile(fileName);
    } catch (...) {
        RethrowSaveError(fileName);
    }
}

// A palette file gives the picture new colours: the indexes stay, their colours change.
