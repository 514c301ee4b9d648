#include "examples/showcase/TShowcaseForm.h"

#include "platform/core/ParamStr.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/WinMain.h"
#include "platform/streaming/FormBinding.h"
#include "raster/raster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>

TShowcaseForm* ShowcaseForm = nullptr;

namespace {

constexpr const char* DemoPictureName = "plim256b.bmp";
// As in the demo: 25 frames, of which the last is the first again, a full turn later.
constexpr int TurnFrames = 25;
constexpr double TurnStep = 0.261799;
constexpr double Pi = 3.14159265358979323846;
// Around the working area in the view.
constexpr TColor Backdrop = RGB(0x30, 0x30, 0x30);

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
            .Field("PictureLabel", &TShowcaseForm::PictureLabel)
            .Field("CostLabel", &TShowcaseForm::CostLabel)
            .Method("FormCreate", &TShowcaseForm::FormCreate)
            .Method("OpenButtonClick", &TShowcaseForm::OpenButtonClick)
            .Method("SaveButtonClick", &TShowcaseForm::SaveButtonClick)
            .Method("PaletteButtonClick", &TShowcaseForm::PaletteButtonClick)
            .Method("AngleBarChange", &TShowcaseForm::AngleBarChange)
            .Method("TurnButtonClick", &TShowcaseForm::TurnButtonClick)
            .Method("PacedBoxClick", &TShowcaseForm::PacedBoxClick)
            .Method("TextBoxClick", &TShowcaseForm::TextBoxClick);
    return binding;
}

double MicrosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The side of the square that holds the picture at every angle: its diagonal, whole.
long long WorkingSide(long long width, long long height) {
    return static_cast<long long>(std::ceil(std::sqrt(double(width * width + height * height))));
}

} // namespace

TShowcaseForm::TShowcaseForm(TComponent* Owner) : TForm(Owner) {
    ReadFormResource(Binding());
}

// The picture named on the command line, or the demo's own from the current directory. A
// picture that cannot be had is reported; the window then opens with what could be had, and
// Open Picture stays at hand.
void TShowcaseForm::FormCreate(TObject* /*Sender*/) {
    ForceCurrentDirectory = true;
    SetBusy(true);
    OpenButton->SetEnabled(true);
    Application->SetPacedPresentation(PacedBox->Checked());
    // The view's bitmap is made now, at the control's size, and not in the first frame timed;
    // its font is the caption's, which each frame only turns.
    TFont* font = xmg->Canvas()->Font();
    font->SetName("DejaVu Sans");
    font->SetHeight(-13);
    font->SetStyle(fsBold);
    font->SetColor(clWhite);
    const std::string named = ParamCount() >= 1 ? ParamStr(1) : std::string();
    for (const std::string& name : {named, std::string(DemoPictureName)}) {
        if (name.empty()) continue;
        try {
            OpenPicture(name);
            break;
        } catch (...) {
            Application->HandleException(this);
        }
    }
    if (!pictureFile_.empty()) SetBusy(false);
    ShowPictureFacts();
}

void TShowcaseForm::OpenPicture(const std::string& fileName) {
    TBitmap picture;
    picture.LoadFromFile(fileName);
    // The raster routines work on one byte a pixel, as in the demo.
    picture.SetPixelFormat(pf8bit);
    const long long side = WorkingSide(picture.Width(), picture.Height());
    if (side > LargestWorkingArea)
        throw EInvalidGraphicOperation(
            Format("Picture too large to turn: %d x %d pixels (at most %d pixels across)",
                   picture.Width(), picture.Height(), LargestWorkingArea));
    // Past the checks, only memory can fail; the previous picture is then set up again.
    TBitmap previous;
    previous.Assign(xmg->Bmps[Picture]);
    try {
        SetUp(picture);
    } catch (...) {
        if (!pictureFile_.empty()) SetUp(previous);
        throw;
    }
    pictureFile_ = fileName;
    ShowPictureFacts();
    ShowAngle(Angle());
}

// The turned bitmap and the source get the working area; the source holds the picture in its
// middle on index 0, and the turned bitmap starts as index 0 too: RotateBmp leaves the
// pixels alone whose source would lie outside, and those are the area's corners.
void TShowcaseForm::SetUp(TBitmap& picture) {
    const int side = static_cast<int>(WorkingSide(picture.Width(), picture.Height()));
    xmg->Bmps[Picture]->Assign(&picture);
    for (int index : {Source, Turned}) {
        xmg->Bmps[index]->Assign(&picture);
        xmg->ResizeBmp(index, side, side);
        TBitmap* bitmap = xmg->Bmps[index];
        ClearBmp(xmg->RowTables[index], std::uint32_t(bitmap->Height()), 0);
    }
    TBitmap* source = xmg->Bmps[Source];
    source->Canvas()->Draw((source->Width() - picture.Width()) / 2,
                           (source->Height() - picture.Height()) / 2, xmg->Bmps[Picture]);
}

double TShowcaseForm::Angle() const {
    return AngleBar->Position() * Pi / 180.0;
}

void TShowcaseForm::ShowAngle(double radians) {
    AngleLabel->SetCaption(Format("&Angle: %d\u00B0", AngleBar->Position()));
    if (pictureFile_.empty()) return;
    const double rotate = TurnTo(radians);
    const double draw = Present(radians);
    cost_ = {rotate, draw, rotate, draw, 1, threads_};
    ShowCost();
}

// RotateBmpParallel's picture is RotateBmp's: a large working area turns on every processor, a
// small one on this thread, as the call itself decides.
double TShowcaseForm::TurnTo(double radians) {
    TBitmap* turned = xmg->Bmps[Turned];
    const auto start = std::chrono::steady_clock::now();
    threads_ = RotateBmpParallel(xmg->RowTables[Source], xmg->RowTables[Turned], turned->Height(),
                                 turned->Width(), radians, 0);
    return MicrosSince(start);
}

TRect TShowcaseForm::PictureArea() const {
    const TBitmap* turned = xmg->Bmps[Turned];
    const int viewWidth = xmg->Width(), viewHeight = xmg->Height();
    int width = turned->Width(), height = turned->Height();
    if (width > viewWidth || height > viewHeight) {
        const double scale = std::min(double(viewWidth) / width, double(viewHeight) / height);
        width = std::max(1, int(std::lround(width * scale)));
        height = std::max(1, int(std::lround(height * scale)));
    }
    const int left = (viewWidth - width) / 2, top = (viewHeight - height) / 2;
    return {left, top, left + width, top + height};
}

// The time of the picture's draw, the caption's not included (the first text of a run loads
// the fonts).
double TShowcaseForm::Present(double radians) {
    const auto start = std::chrono::steady_clock::now();
    TCanvas* view = xmg->Canvas();
    const TRect area = PictureArea();
    const int w = xmg->Width(), h = xmg->Height();
    view->Brush()->SetStyle(bsSolid);
    view->Brush()->SetColor(Backdrop);
    for (const TRect& margin :
         {TRect{0, 0, w, area.Top}, TRect{0, area.Bottom, w, h},
          TRect{0, area.Top, area.Left, area.Bottom}, TRect{area.Right, area.Top, w, area.Bottom}})
        view->FillRect(margin);
    view->StretchDraw(area, xmg->Bmps[Turned]);
    const double micros = MicrosSince(start);
    if (TextBox->Checked()) DrawCaption(view, area, radians);
    return micros;
}

// The file's name along the picture's lower edge, turned with it: the cell's corner is the
// point of the unturned picture, turned about the view's middle as the picture turns. (A
// text's width is along its own line, whatever the angle.)
void TShowcaseForm::DrawCaption(TCanvas* canvas, const TRect& area, double radians) {
    const double scale = double(area.Width()) / xmg->Bmps[Turned]->Width();
    const double pictureHeight = xmg->Bmps[Picture]->Height() * scale;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBlack);
    const std::string text = " " + std::filesystem::path(pictureFile_).filename().string() +
                             Format(", %d\u00B0 ", int(std::lround(radians * 180.0 / Pi)) % 360);
    xmg->SetFontAngle(canvas, static_cast<std::int32_t>(std::lround(radians * 1800.0 / Pi)));
    const int textWidth = canvas->TextWidth(text), textHeight = canvas->TextHeight(text);
    const double dx = -textWidth / 2.0,
                 dy = std::max(pictureHeight / 2.0 - textHeight - 4.0, -textHeight / 2.0);
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = (area.Left + area.Right) / 2.0, cy = (area.Top + area.Bottom) / 2.0;
    canvas->TextOut(int(std::lround(cx + dx * c + dy * s)), int(std::lround(cy - dx * s + dy * c)),
                    text);
}

void TShowcaseForm::Turn() {
    if (pictureFile_.empty() || busy_) return;
    // The button disabled loses the focus; it gets it back for the next Space or Return.
    const bool focused = TurnButton->Focused();
    SetBusy(true);
    struct Done {
        TShowcaseForm& form;
        bool focused;
        ~Done() {
            form.SetBusy(false);
            if (focused) form.TurnButton->SetFocus();
        }
    } done{*this, focused};
    const double start = Angle();
    FrameCost sum{0, 0, 1e300, 1e300, 0};
    for (int frame = 0; frame < TurnFrames; ++frame) {
        const double angle = start + frame * TurnStep;
        const double rotate = TurnTo(angle);
        const double draw = Present(angle);
        sum.RotateMicros += rotate;
        sum.DrawMicros += draw;
        sum.FastestRotateMicros = std::min(sum.FastestRotateMicros, rotate);
        sum.FastestDrawMicros = std::min(sum.FastestDrawMicros, draw);
        ++sum.Frames;
        Application->ProcessMessages();
    }
    cost_ = {sum.RotateMicros / sum.Frames, sum.DrawMicros / sum.Frames, sum.FastestRotateMicros,
             sum.FastestDrawMicros, sum.Frames};
    cost_.Threads = threads_;
    ShowCost();
}

void TShowcaseForm::ShowCost() {
    std::string text;
    if (cost_.Frames > 1)
        text = Format("Turn: %.0f \u00B5s (fastest %.0f)\nDraw: %.0f \u00B5s (fastest "
                      "%.0f)\nA frame, mean of %d\n",
                      cost_.RotateMicros, cost_.FastestRotateMicros, cost_.DrawMicros,
                      cost_.FastestDrawMicros, cost_.Frames);
    else
        text = Format("Turn: %.0f \u00B5s\nDraw: %.0f \u00B5s\n", cost_.RotateMicros,
                      cost_.DrawMicros);
    CostLabel->SetCaption(text + "Path: " + RotateBmpPathName(RotateBmpPathHere()) +
                          Format(", %d thread%s", cost_.Threads, cost_.Threads == 1 ? "" : "s"));
}

void TShowcaseForm::ShowPictureFacts() {
    if (pictureFile_.empty()) {
        PictureLabel->SetCaption("No picture");
        return;
    }
    const TBitmap* picture = xmg->Bmps[Picture];
    const TBitmap* turned = xmg->Bmps[Turned];
    PictureLabel->SetCaption(std::filesystem::path(pictureFile_).filename().string() +
                             Format("\n%d \u00D7 %d pixels\nWorking area %d \u00D7 %d",
                                    picture->Width(), picture->Height(), turned->Width(),
                                    turned->Height()));
}

// While a turn runs, nothing may replace the bitmaps it reads.
void TShowcaseForm::SetBusy(bool busy) {
    busy_ = busy;
    for (TControl* control : std::initializer_list<TControl*>{OpenButton, SaveButton, PaletteButton,
                                                              AngleBar, TurnButton})
        control->SetEnabled(!busy);
}

void TShowcaseForm::OpenButtonClick(TObject* /*Sender*/) {
    // Owned by the form while it is shown, and gone with this call however it ends.
    const std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(this));
    dialog->SetTitle("Open Picture");
    dialog->SetFilter("Bitmaps (*.bmp;*.dib)|*.bmp;*.dib|All files|*");
    if (!pictureFile_.empty()) dialog->SetFileName(pictureFile_);
    if (!dialog->Execute()) return;
    const bool hadNone = pictureFile_.empty();
    OpenPicture(dialog->FileName());
    if (hadNone) SetBusy(false);
}

void TShowcaseForm::SaveButtonClick(TObject* /*Sender*/) {
    if (pictureFile_.empty()) return;
    const std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(this));
    dialog->SetTitle("Save Picture");
    dialog->SetFilter("Bitmaps (*.bmp)|*.bmp");
    dialog->SetDefaultExt("bmp");
    const std::filesystem::path opened(pictureFile_);
    dialog->SetFileName(
        (opened.parent_path() / (opened.stem().string() + Format("-%d.bmp", AngleBar->Position())))
            .string());
    if (!dialog->Execute()) return;
    // Written beside the file and renamed over it: a failed write leaves the file as it was.
    xmg->Bmps[Turned]->SaveToFile(dialog->FileName());
}

// A palette file gives the picture new colours: the indexes stay, their colours change.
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
    for (int index : {Picture, Source, Turned}) xmg->AssignPalette(index);
    for (int index : {Source, Turned})
        xmg->ResizeBmp(index, xmg->Bmps[index]->Width(), xmg->Bmps[index]->Height());
    ShowAngle(Angle());
}

void TShowcaseForm::AngleBarChange(TObject* /*Sender*/) {
    ShowAngle(Angle());
}

void TShowcaseForm::TurnButtonClick(TObject* /*Sender*/) {
    Turn();
}

void TShowcaseForm::PacedBoxClick(TObject* /*Sender*/) {
    Application->SetPacedPresentation(PacedBox->Checked());
}

void TShowcaseForm::TextBoxClick(TObject* /*Sender*/) {
    if (!pictureFile_.empty()) Present(Angle());
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->CreateForm(ShowcaseForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
