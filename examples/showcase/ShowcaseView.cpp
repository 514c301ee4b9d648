// The showcase's view: the picture turned to the angle set or a full turn, drawn in the view
// with its caption, and the readout of what a frame cost.
#include "Backdrop.h"
#include "ShowcaseSupport.h"
#include "ShowcaseWork.h"
#include "TShowcaseForm.h"
#include "platform/forms/TApplication.h"
#include "raster/raster.h"

#include <algorithm>
#include <filesystem>

using namespace showcase;

double TShowcaseForm::Angle() const {
    return AngleBar->Position() * Pi / 180.0;
}

void TShowcaseForm::ShowAngle(double radians) {
    ShowAngleLabel(AngleBar->Position());
    ShowZoom();
    if (pictureFile_.empty()) return;
    const double rotate = TurnTo(radians);
    const double draw = Present(radians);
    cost_ = {rotate, draw, rotate, draw, 1, threads_};
    ShowCost();
}

// RotateBmpParallel's picture is RotateBmp's: a large working area turns on every processor, a
// small one on this thread, as the call itself decides.
// In -180..180, as the bar sets it.
void TShowcaseForm::ShowAngleLabel(int degrees) {
    const int shown = ((degrees % 360) + 540) % 360 - 180;
    AngleLabel->SetCaption(Format("&Angle: %d\u00B0", shown == -180 && degrees > 0 ? 180 : shown));
}

double TShowcaseForm::TurnTo(double radians) {
    TBitmap* turned = xmg->Bmps[Turned];
    const auto start = std::chrono::steady_clock::now();
    threads_ = RotateBmpParallel(xmg->RowTables[Source], xmg->RowTables[Turned], turned->Height(),
                                 turned->Width(), radians, 0);
    mask_.Turn(radians);
    return MicrosSince(start);
}

// The time of the picture's draw, the caption's not included (the first text of a run loads
// the fonts).
double TShowcaseForm::Present(double radians) {
    const auto start = std::chrono::steady_clock::now();
    TCanvas* view = xmg->Canvas();
    const TRect area = PictureArea();
    const int w = xmg->Width(), h = xmg->Height();
    // The picture's own clear pixels show the checkerboard under them.
    if (clear_) {
        PaintCheckerboard(checkerboard_, w, h);
        view->Draw(0, 0, &checkerboard_);
    }
    xmg->Bmps[Turned]->SetTransparent(clear_);
    view->Brush()->SetStyle(bsSolid);
    view->Brush()->SetColor(Backdrop);
    for (const TRect& margin :
         {TRect{0, 0, w, area.Top}, TRect{0, area.Bottom, w, h},
          TRect{0, area.Top, area.Left, area.Bottom}, TRect{area.Right, area.Top, w, area.Bottom}})
        view->FillRect(margin);
    // The whole working area's rectangle, of which the view shows the part inside it.
    const TRect whole = WorkingAreaInView();
    view->StretchDraw(whole, xmg->Bmps[Turned]);
    // The backdrop over what lies outside the picture, where no index of its own says so.
    if (TBitmap* mask = TurnedMask()) view->StretchDraw(whole, mask);
    const double micros = MicrosSince(start);
    if (TextBox->Checked()) DrawCaption(view, whole, radians);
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
    // Not the application's busy time: the frames are shown and a click may start a nested
    // turn; but nothing may replace the bitmaps the turn reads.
    const FocusKept focus(*this); // given back once the controls are on again
    SetBusy(true);
    struct Done {
        TShowcaseForm& form;
        ~Done() { form.SetBusy(false); }
    } done{*this};
    const double start = Angle();
    FrameCost sum{0, 0, 1e300, 1e300, 0};
    for (int frame = 0; frame < TurnFrames; ++frame) {
        const double angle = start + frame * TurnStep;
        ShowAngleLabel(int(std::lround(angle * 180.0 / Pi)));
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
    ShowAngleLabel(AngleBar->Position());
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
                                          turned->Width(), turned->Height()) +
                             (pictureNote_.empty() ? "" : "\n" + pictureNote_));
}

// While a turn or a load runs, nothing may replace the bitmaps it reads; without a picture,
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
