#include "TShowcaseForm.h"

#include "PictureErrors.h"
#include "platform/core/ParamStr.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/WinMain.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/streaming/FormBinding.h"
#include "raster/raster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>

using namespace ximage3;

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
            .Method("DitherBoxClick", &TShowcaseForm::DitherBoxClick);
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

long long SteadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The progress bar and its window are repainted at most this often while work goes on: each
// repaint costs the work a few milliseconds.
constexpr long long ProgressPaintMillis = 40;

} // namespace

// Long work of the form: the application busy, the form's controls off and the progress
// shown, until the work ends however it ends.
class TShowcaseForm::Work {
public:
    Work(TShowcaseForm& form, const char* what) : form_(form), busy_(*Application) {
        form_.SetBusy(true);
        form_.ShowProgress(psStarting, 0, what);
    }
    ~Work() {
        form_.ProgressBar->SetVisible(false);
        form_.ProgressLabel->SetVisible(false);
        form_.SetBusy(false);
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    TShowcaseForm& form_;
    TBusyScope busy_;
};

TProgressEvent TShowcaseForm::ProgressShown() {
    return [this](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                  const std::string& message) { ShowProgress(stage, percent, message); };
}

TShowcaseForm::TShowcaseForm(TComponent* Owner) : TForm(Owner) {
    ReadFormResource(Binding());
}

// The picture named on the command line, or else the demo's own from the current directory
// when it is there. A named picture that cannot be had is reported; the demo's is not, as the
// user did not ask for it. Without a picture the view says how to get one.
void TShowcaseForm::FormCreate(TObject* /*Sender*/) {
    RegisterPictureFormats();
    ForceCurrentDirectory = true;
    title_ = Caption();
    OnDropFiles = [this](TObject*, const std::vector<std::string>& names) { OpenDropped(names); };
    Application->SetPacedPresentation(PacedBox->Checked());
    // The view's bitmap is made now, at the control's size, and not in the first frame timed;
    // its font is the caption's, which each frame only turns.
    TFont* font = xmg->Canvas()->Font();
    font->SetName("DejaVu Sans");
    font->SetHeight(-13);
    font->SetStyle(fsBold);
    font->SetColor(clWhite);
    if (ParamCount() >= 1) {
        try {
            OpenPicture(ParamStr(1));
        } catch (...) {
            Application->HandleException(this);
        }
    }
    std::error_code error;
    if (pictureFile_.empty() && std::filesystem::is_regular_file(DemoPictureName, error)) {
        try {
            OpenPicture(DemoPictureName);
        } catch (const Exception&) {
            // Not asked for: the empty view says what to do instead.
        }
    }
    SetBusy(false);
    ShowPictureFacts();
    ShowTitle();
    if (pictureFile_.empty()) ShowEmptyView();
}

void TShowcaseForm::OpenPicture(const std::string& fileName) {
    const Work work(*this, "Reading");
    auto read = std::make_unique<TBitmap>();
    std::unique_ptr<TBitmap> picture;
    try {
        TPicture file;
        file.OnProgress = ProgressShown();
        file.LoadFromFile(fileName);
        read->Assign(file.Graphic());
        const long long side = WorkingSide(read->Width(), read->Height());
        if (side > LargestWorkingArea)
            throw EInvalidGraphicOperation(
                Format("Picture too large to turn: %d x %d pixels (at most %d pixels across)",
                       read->Width(), read->Height(), LargestWorkingArea));
        picture = Reduced(*read);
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
    read_ = std::move(read);
    ShowPictureFacts();
    ShowTitle();
    ShowAngle(Angle());
}

// The raster routines work on one byte a pixel, as in the demo.
std::unique_ptr<TBitmap> TShowcaseForm::Reduced(const TBitmap& read) {
    // Said before it starts, for a reduction that does not report its own progress.
    ShowProgress(psStarting, 0, "Reducing");
    auto picture = std::make_unique<TBitmap>();
    picture->Assign(&read);
    picture->OnProgress = ProgressShown();
    picture->SetDitherMode(DitherBox->Checked() ? dmFloydSteinberg : dmNearest);
    picture->SetPixelFormat(pf8bit);
    picture->OnProgress = nullptr;
    return picture;
}

// The bar shows how far the work is; the window is repainted now and then meanwhile, so that
// the bar moves and nothing a closed dialog covered stays on it (the input that comes
// meanwhile is dropped: the application is busy).
void TShowcaseForm::ShowProgress(TProgressStage stage, int percentDone,
                                 const std::string& message) {
    // A format may report from a thread of its own: the window is this thread's alone.
    if (std::this_thread::get_id() != guiThread_) return;
    ProgressLabel->SetCaption(Format("%s\u2026", message.c_str()));
    ProgressBar->SetPosition(percentDone);
    ProgressLabel->SetVisible(true);
    ProgressBar->SetVisible(true);
    const long long now = SteadyMillis();
    if (stage == psRunning && now - lastProgressPaint_ < ProgressPaintMillis) return;
    lastProgressPaint_ = now;
    Application->ProcessMessages();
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
void TShowcaseForm::ShowEmptyView() {
    TCanvas* view = xmg->Canvas();
    view->Brush()->SetStyle(bsSolid);
    view->Brush()->SetColor(Backdrop);
    view->FillRect({0, 0, xmg->Width(), xmg->Height()});
    xmg->SetFontAngle(view, 0);
    const std::string text = "Open a picture";
    view->Brush()->SetStyle(bsClear);
    view->TextOut((xmg->Width() - view->TextWidth(text)) / 2,
                  (xmg->Height() - view->TextHeight(text)) / 2, text);
    view->Brush()->SetStyle(bsSolid);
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

std::string TShowcaseForm::CostText(const FrameCost& cost, const std::string& path) {
    std::string text;
    if (cost.Frames > 1)
        text = Format("Turn: %.0f \u00B5s (fastest %.0f)\nDraw: %.0f \u00B5s (fastest "
                      "%.0f)\nA frame, mean of %d\n",
                      cost.RotateMicros, cost.FastestRotateMicros, cost.DrawMicros,
                      cost.FastestDrawMicros, cost.Frames);
    else
        text =
            Format("Turn: %.0f \u00B5s\nDraw: %.0f \u00B5s\n", cost.RotateMicros, cost.DrawMicros);
    return text + "Path: " + path +
           Format(", %d thread%s", cost.Threads, cost.Threads == 1 ? "" : "s");
}

void TShowcaseForm::ShowCost() {
    CostLabel->SetCaption(CostText(cost_, RotateBmpPathName(RotateBmpPathHere())));
}

std::string TShowcaseForm::PictureFacts(const std::string& fileName, int width, int height,
                                        int workingWidth, int workingHeight) {
    return std::filesystem::path(fileName).filename().string() +
           Format("\n%d \u00D7 %d pixels\nWorking area %d \u00D7 %d", width, height, workingWidth,
                  workingHeight);
}

void TShowcaseForm::ShowPictureFacts() {
    if (pictureFile_.empty()) {
        PictureLabel->SetCaption("No picture");
        return;
    }
    const TBitmap* picture = xmg->Bmps[Picture];
    const TBitmap* turned = xmg->Bmps[Turned];
    PictureLabel->SetCaption(PictureFacts(pictureFile_, picture->Width(), picture->Height(),
                                          turned->Width(), turned->Height()));
}

// While a turn or a load runs, nothing may replace the bitmaps it reads; without a picture,
// only Open Picture is at hand.
void TShowcaseForm::SetBusy(bool busy) {
    busy_ = busy;
    OpenButton->SetEnabled(!busy);
    for (TControl* control : std::initializer_list<TControl*>{SaveButton, PaletteButton, AngleBar,
                                                              TurnButton, DitherBox})
        control->SetEnabled(!busy && !pictureFile_.empty());
}

void TShowcaseForm::OpenButtonClick(TObject* /*Sender*/) {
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

// The picture as read is reduced again by the new mode; the palette file chosen, if any, stays
// the picture's colours only until then.
void TShowcaseForm::DitherBoxClick(TObject* /*Sender*/) {
    if (pictureFile_.empty() || !read_ || busy_) return;
    const Work work(*this, "Reducing");
    std::unique_ptr<TBitmap> picture = Reduced(*read_);
    SetUp(*picture);
    ShowAngle(Angle());
}

std::string TShowcaseForm::HelpText() {
    return "Usage: showcase [PICTURE]\n"
           "Turns a picture of your own to any angle with the TXImage3 image control.\n"
           "PICTURE is a file of a format this program reads (" +
           RegisteredFormatNames() +
           "); without one, plim256b.bmp from the current directory is opened when it is "
           "there.\n\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

std::string TShowcaseForm::VersionText() {
    return "showcase " XIMAGE3_VERSION "\n";
}

namespace {

// --help and --version, answered for a terminal: no window, no display needed. -1 for any
// other command line.
int AnswerOption(const std::string& option) {
    if (option != "--help" && option != "--version") return -1;
    RegisterPictureFormats();
    const std::string text =
        option == "--help" ? TShowcaseForm::HelpText() : TShowcaseForm::VersionText();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int AnswerCommandLine(int argc, char** argv) {
    return argc >= 2 && argv[1] ? AnswerOption(argv[1]) : -1;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Answered before any window, also when main() had no chance to (a test calls WinMain).
    if (ParamCount() >= 1) {
        const int answered = AnswerOption(ParamStr(1));
        if (answered >= 0) return answered;
    }
    try {
        Application->Initialize();
        Application->CreateForm(ShowcaseForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
