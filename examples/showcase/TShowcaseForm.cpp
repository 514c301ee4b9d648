#include "TShowcaseForm.h"

#include "Backdrop.h"
#include "PictureErrors.h"
#include "ShowcaseSupport.h"
#include "ShowcaseWork.h"
#include "platform/core/ParamStr.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/WinMain.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/streaming/FormBinding.h"
#include "raster/raster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>

using namespace ximage3;

TShowcaseForm* ShowcaseForm = nullptr;

using namespace showcase;

namespace {

constexpr const char* DemoPictureName = "plim256b.bmp";

const TFormBinding& Binding() {
    static const auto binding =
        FormBinding<TShowcaseForm>("TShowcaseForm")
            .Field("xmg", &TShowcaseForm::xmg)
            .Field("OpenButton", &TShowcaseForm::OpenButton)
            .Field("SaveButton", &TShowcaseForm::SaveButton)
            .Field("PaletteButton", &TShowcaseForm::PaletteButton)
            .Field("AngleLabel", &TShowcaseForm::AngleLabel)
            .Field("AngleBar", &TShowcaseForm::AngleBar)
            .Field("TurnButton", &TShowcaseForm::TurnButton)
            .Field("PacedBox", &TShowcaseForm::PacedBox)
            .Field("TextBox", &TShowcaseForm::TextBox)
            .Field("DitherBox", &TShowcaseForm::DitherBox)
            .Field("PictureLabel", &TShowcaseForm::PictureLabel)
            .Field("CostLabel", &TShowcaseForm::CostLabel)
            .Field("ProgressLabel", &TShowcaseForm::ProgressLabel)
            .Field("ProgressBar", &TShowcaseForm::ProgressBar)
            .Method("FormCreate", &TShowcaseForm::FormCreate)
            .Method("OpenButtonClick", &TShowcaseForm::OpenButtonClick)
            .Method("SaveButtonClick", &TShowcaseForm::SaveButtonClick)
            .Method("PaletteButtonClick", &TShowcaseForm::PaletteButtonClick)
            .Method("AngleBarChange", &TShowcaseForm::AngleBarChange)
            .Method("TurnButtonClick", &TShowcaseForm::TurnButtonClick)
            .Method("PacedBoxClick", &TShowcaseForm::PacedBoxClick)
            .Method("TextBoxClick", &TShowcaseForm::TextBoxClick)
            .Method("DitherBoxClick", &TShowcaseForm::DitherBoxClick)
            .Field("FitButton", &TShowcaseForm::FitButton)
            .Field("ActualSizeButton", &TShowcaseForm::ActualSizeButton)
            .Field("ZoomInButton", &TShowcaseForm::ZoomInButton)
            .Field("ZoomOutButton", &TShowcaseForm::ZoomOutButton)
            .Field("ZoomLabel", &TShowcaseForm::ZoomLabel)
            .Method("FitButtonClick", &TShowcaseForm::FitButtonClick)
            .Method("ActualSizeButtonClick", &TShowcaseForm::ActualSizeButtonClick)
            .Method("ZoomInButtonClick", &TShowcaseForm::ZoomInButtonClick)
            .Method("ZoomOutButtonClick", &TShowcaseForm::ZoomOutButtonClick)
            .Field("CancelButton", &TShowcaseForm::CancelButton)
            .Method("CancelButtonClick", &TShowcaseForm::CancelButtonClick);
    return binding;
}

long long SteadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The progress bar and its window are repainted at most this often while work goes on: each
// repaint costs the work a few milliseconds.
constexpr long long ProgressPaintMillis = 40;

} // namespace

TProgressEvent TShowcaseForm::ProgressShown() {
    return [this](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                  const std::string&) { ShowProgress(stage, percent, progressText_); };
}

TShowcaseForm::TShowcaseForm(TComponent* Owner) : TForm(Owner) {
    ReadFormResource(Binding());
}

// The picture named on the command line, or else the demo's own from the current directory
// when it is there. A named picture that cannot be had is reported; the demo's is not, as the
// user did not ask for it. Without a picture the view says how to get one.
void TShowcaseForm::FormCreate(TObject* /*Sender*/) {
    RegisterPictureFormats();
    // The icon the desktop shows for the program, installed with it.
    Application->SetIcon("org.ximage3.Showcase");
    // A file cut short shows as far as it goes, as picture viewers show it, with a note.
    TImageGraphic::SetDefaultReadTruncated(true);
    ForceCurrentDirectory = true;
    title_ = Caption();
    OnDropFiles = [this](TObject*, const std::vector<std::string>& names) { OpenDropped(names); };
    Application->SetPacedPresentation(PacedBox->Checked());
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnKeyDown = [this](TObject* sender, std::uint16_t& key, TShiftState shift) {
        FormKeyDown(sender, key, shift);
    };
    OnMouseWheel = [this](TObject* sender, TShiftState shift, int delta, int x, int y,
                          bool& handled) { FormMouseWheel(sender, shift, delta, x, y, handled); };
    OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        FormMouseDown(sender, button, shift, x, y);
    };
    OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
        FormMouseMove(sender, shift, x, y);
    };
    OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        FormMouseUp(sender, button, shift, x, y);
    };
    // Room for the column of controls and a view beside it.
    SetMinClientSize(560, 480);
    Layout();
    // The view's bitmap is made now, at the control's size, and not in the first frame timed;
    // its font is the caption's, which each frame only turns.
    TFont* font = xmg->Canvas()->Font();
    font->SetName("DejaVu Sans");
    font->SetHeight(-13);
    font->SetStyle(fsBold);
    font->SetColor(clWhite);
    // A reduced view shows the mean colour of the pixels under each of its own.
    xmg->Canvas()->SetStretchMode(smAverage);
    // A picture named is read once the window is up (OpenNamedPicture), with its progress.
    std::error_code error;
    if (!NamedPicture() && std::filesystem::is_regular_file(DemoPictureName, error)) {
        try {
            OpenPicture(DemoPictureName);
        } catch (const Exception&) {
            // Not asked for: the empty view says what to do instead.
        }
    }
    SetBusy(false);
    ShowPictureFacts();
    ShowTitle();
    if (pictureFile_.empty()) ShowEmptyView(NamedPicture() ? "" : "Open a picture");
}

// A file that fails leaves the view empty, saying so: no other picture takes its place.
void TShowcaseForm::OpenNamedPicture() {
    const std::optional<std::string> named = NamedPicture();
    if (!named) return;
    ShowEmptyView("Reading " + std::filesystem::path(*named).filename().string());
    try {
        OpenPicture(*named);
    } catch (...) {
        ShowEmptyView("Could not open " + std::filesystem::path(*named).filename().string());
        Application->HandleException(this);
    }
}

void TShowcaseForm::OpenPicture(const std::string& fileName) {
    const Work work(*this, "Reading");
    auto read = std::make_unique<TBitmap>();
    std::unique_ptr<TBitmap> picture;
    std::string note; // of a picture cut short, or of more frames
    std::unique_ptr<TBitmap> opaque;
    try {
        TPicture file;
        file.OnProgress = ProgressShown();
        file.LoadFromFile(fileName);
        read->Assign(file.Graphic());
        if (const auto* image = dynamic_cast<const TImageGraphic*>(file.Graphic())) {
            note = image->TruncationNote();
            if (image->Width() == read->Width() && image->Height() == read->Height())
                opaque = OpaquePixels(image->Image());
            if (image->FrameCount() > 1)
                note += (note.empty() ? "" : "\n") + Format("frame 1 of %d", image->FrameCount());
        }
        const long long side = WorkingSide(read->Width(), read->Height());
        if (side > LargestWorkingArea)
            throw EInvalidGraphicOperation(
                Format("Picture too large to turn: %d x %d pixels (at most %d pixels across)",
                       read->Width(), read->Height(), LargestWorkingArea));
        picture = Reduced(*read, opaque.get());
    } catch (...) {
        RethrowOpenError(fileName);
    }
    // Past the checks, only memory can fail; the previous picture is then set up again.
    TBitmap previous;
    previous.Assign(xmg->Bmps[Picture]);
    try {
        SetUp(*picture);
    } catch (...) {
        if (!pictureFile_.empty()) SetUp(previous);
        throw;
    }
    pictureFile_ = fileName;
    pictureNote_ = note;
    read_ = std::move(read);
    readOpaque_ = std::move(opaque);
    ShowPictureFacts();
    ShowTitle();
    ShowAngle(Angle());
}

// The raster routines work on one byte a pixel, as in the demo.
std::unique_ptr<TBitmap> TShowcaseForm::Reduced(const TBitmap& read, TBitmap* opaque) {
    // Said before it starts, for a reduction that does not report its own progress.
    ShowProgress(psStarting, 0, "Reducing colours");
    auto picture = std::make_unique<TBitmap>();
    picture->Assign(&read);
    picture->OnProgress = ProgressShown();
    picture->SetDitherMode(DitherBox->Checked() ? dmFloydSteinberg : dmNearest);
    picture->SetPixelFormat(pf8bit);
    picture->OnProgress = nullptr;
    // The backdrop's index, in the window's background colour; a file's own 8 bits stay exact.
    // A picture's own transparent index is its backdrop already: its clear pixels are shown
    // and written as the working area's are.
    // Fully transparent pixels (composed onto white as read) take it too: they count for
    // nothing in finding it.
    const int backdrop = picture->TransparentIndex() >= 0
                             ? picture->TransparentIndex()
                             : FreeIndex(*picture, read.PixelFormat() != pf8bit, opaque);
    if (backdrop >= 0 && opaque) FillOutside(*picture, *opaque, backdrop);
    if (backdrop >= 0) {
        SetPaletteEntry(*picture, backdrop, Backdrop);
        picture->SetTransparentIndex(backdrop);
    }
    return picture;
}

// The bar shows how far the work is; the window is repainted now and then meanwhile, so that
// the bar moves and nothing a closed dialog covered stays on it (the input that comes
// meanwhile is dropped: the application is busy).
void TShowcaseForm::ShowProgress(TProgressStage stage, int percentDone,
                                 const std::string& message) {
    // A format may report from a thread of its own: the window is this thread's alone.
    if (std::this_thread::get_id() != guiThread_) return;
    // The program's own words for the stage, whatever the format calls it.
    progressText_ = message;
    ProgressLabel->SetCaption(Format("%s\u2026", message.c_str()));
    ProgressBar->SetPosition(percentDone);
    ProgressLabel->SetVisible(true);
    ProgressBar->SetVisible(true);
    const long long now = SteadyMillis();
    if (stage == psRunning && now - lastProgressPaint_ < ProgressPaintMillis) return;
    lastProgressPaint_ = now;
    Application->ProcessMessages();
    // Cancel, Esc or the window closed, heard just now: the work stops here, and what was
    // shown before stays.
    if (stage != psEnding && busy_ && (cancel_ || Application->Terminated())) Abort();
}

// The first file dropped, as if opened; not while a turn reads the bitmaps.
void TShowcaseForm::OpenDropped(const std::vector<std::string>& fileNames) {
    if (busy_) return;
    OpenPicture(fileNames.front());
}

void TShowcaseForm::ShowTitle() {
    SetCaption(pictureFile_.empty()
                   ? title_
                   : std::filesystem::path(pictureFile_).filename().string() + " - " + title_);
}

// The empty view says how to begin.
void TShowcaseForm::ShowEmptyView(const std::string& text) {
    emptyText_ = text;
    TCanvas* view = xmg->Canvas();
    view->Brush()->SetStyle(bsSolid);
    view->Brush()->SetColor(Backdrop);
    view->FillRect({0, 0, xmg->Width(), xmg->Height()});
    xmg->SetFontAngle(view, 0);
    view->Brush()->SetStyle(bsClear);
    view->TextOut((xmg->Width() - view->TextWidth(text)) / 2,
                  (xmg->Height() - view->TextHeight(text)) / 2, text);
    view->Brush()->SetStyle(bsSolid);
}

// The turned bitmap and the source get the working area; the source holds the picture in its
// middle on the backdrop's index (the picture's transparent index; 0 without one, and a mask
// then), and the turned bitmap starts as that index too: RotateBmp leaves the pixels alone whose
// source would lie outside, and those are the area's corners.
void TShowcaseForm::SetUp(TBitmap& picture) {
    const int side = static_cast<int>(WorkingSide(picture.Width(), picture.Height()));
    backdrop_ = picture.TransparentIndex();
    xmg->Bmps[Picture]->Assign(&picture);
    for (int index : {Source, Turned}) {
        xmg->Bmps[index]->Assign(&picture);
        xmg->ResizeBmp(index, side, side);
        TBitmap* bitmap = xmg->Bmps[index];
        for (int row = 0; row < bitmap->Height(); ++row)
            std::memset(xmg->RowTables[index][row], std::max(0, backdrop_),
                        std::size_t(bitmap->Width()));
    }
    TBitmap* source = xmg->Bmps[Source];
    const int left = (source->Width() - picture.Width()) / 2,
              top = (source->Height() - picture.Height()) / 2;
    source->Canvas()->Draw(left, top, xmg->Bmps[Picture]);
    // Without an index of its own, or where the picture's own clear pixels have it too, the
    // backdrop is told from the picture by a mask.
    clear_ = backdrop_ >= 0 && UsesIndex(picture, backdrop_);
    if (backdrop_ < 0 || clear_)
        mask_.SetUp(source->Width(), source->Height(), left, top, picture.Width(),
                    picture.Height());
    else
        mask_.Clear();
}
// only Open Picture is at hand.
void TShowcaseForm::SetBusy(bool busy) {
    busy_ = busy;
    OpenButton->SetEnabled(!busy);
    for (TControl* control : std::initializer_list<TControl*>{
             SaveButton, PaletteButton, AngleBar, TurnButton, DitherBox, FitButton,
             ActualSizeButton, ZoomInButton, ZoomOutButton})
        control->SetEnabled(!busy && !pictureFile_.empty());
}

void TShowcaseForm::CancelButtonClick(TObject* /*Sender*/) {
    cancel_ = true;
}

void TShowcaseForm::OpenButtonClick(TObject* /*Sender*/) {
    // The dialog takes the focus; the control that had it gets it back after the work.
    const FocusKept focus(*this);
    // Owned by the form while it is shown, and gone with this call however it ends.
    const std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(this));
    dialog->SetTitle("Open Picture");
    dialog->SetFilter(GraphicFilter() + "|All files|*");
    if (!pictureFile_.empty()) dialog->SetFileName(pictureFile_);
    if (!dialog->Execute()) return;
    OpenPicture(dialog->FileName());
}

// The name's extension says the format; a name typed without one takes that of the file type
// chosen in the dialog.
// The palette replaces the pixel memory, so the row tables are rebuilt.
void TShowcaseForm::PaletteButtonClick(TObject* /*Sender*/) {
    if (pictureFile_.empty()) return;
    // Cleared, so that a cancelled dialog can be told from a file chosen again.
    const std::string previous = xmg->PalFile;
    xmg->PalFile.clear();
    xmg->LoadPalette();
    if (xmg->PalFile.empty()) {
        xmg->PalFile = previous;
        return;
    }
    // The backdrop's entry keeps the background colour.
    if (backdrop_ >= 0) {
        xmg->PalData[4 * backdrop_] = GetRValue(Backdrop);
        xmg->PalData[4 * backdrop_ + 1] = GetGValue(Backdrop);
        xmg->PalData[4 * backdrop_ + 2] = GetBValue(Backdrop);
    }
    for (int index : {Picture, Source, Turned}) xmg->AssignPalette(index);
    for (int index : {Source, Turned})
        xmg->ResizeBmp(index, xmg->Bmps[index]->Width(), xmg->Bmps[index]->Height());
    ShowAngle(Angle());
}

// The picture as read is reduced again by the new mode; the palette file chosen, if any, stays
// the picture's colours only until then.
void TShowcaseForm::DitherBoxClick(TObject* /*Sender*/) {
    if (pictureFile_.empty() || !read_ || busy_) return;
    const Work work(*this, "Reducing colours");
    std::unique_ptr<TBitmap> picture = Reduced(*read_, readOpaque_.get());
    SetUp(*picture);
    ShowAngle(Angle());
}
