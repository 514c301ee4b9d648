// The showcase's window as it grows: the view takes the room the controls leave, and shows the
// working area fitted to it (the default), at 100 % or at a zoom of the user's, scrolled by the
// wheel when larger than the view; the keys people know, over the whole window.
#include "ShowcaseSupport.h"
#include "TShowcaseForm.h"
#include "platform/forms/TApplication.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace showcase;

namespace {

// Around the view and between it and the column of controls.
constexpr int Margin = 8;
constexpr int ColumnWidth = 232;
// The row of the progress bar under the view.
constexpr int ProgressRow = 24;
// The zooms the keys and the buttons step through.
constexpr std::array<double, 15> Zooms{1 / 16.0, 1 / 12.0, 1 / 8.0, 1 / 6.0, 1 / 4.0,
                                       1 / 3.0,  1 / 2.0,  2 / 3.0, 1.0,     1.5,
                                       2.0,      3.0,      4.0,     6.0,     8.0};
// A notch of the wheel, and how far it scrolls, in view pixels.
constexpr int WheelNotch = 120;
constexpr int WheelScroll = 48;

} // namespace

void TShowcaseForm::FormResize(TObject* /*Sender*/) {
    Layout();
}

// The column of controls keeps its order and size at the right; the view and the progress
// row take the rest.
void TShowcaseForm::Layout() {
    const int width = std::max(ClientWidth(), MinClientWidth());
    const int height = std::max(ClientHeight(), MinClientHeight());
    const int column = width - Margin - ColumnWidth;
    const int shift = column - OpenButton->Left();
    if (shift != 0)
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* control = Controls(i);
            if (control != xmg && control != ProgressBar && control != ProgressLabel &&
                control != CancelButton)
                control->SetLeft(control->Left() + shift);
        }
    const int viewWidth = column - 2 * Margin, viewHeight = height - Margin - ProgressRow - Margin;
    if (viewWidth == xmg->Width() && viewHeight == xmg->Height()) return;
    xmg->SetBounds(Margin, Margin, viewWidth, viewHeight);
    const int row = Margin + viewHeight + (ProgressRow - ProgressBar->Height()) / 2 + 4;
    ProgressLabel->SetTop(row);
    ProgressBar->SetBounds(ProgressLabel->Left() + ProgressLabel->Width(), row,
                           viewWidth - ProgressLabel->Width() - Margin - CancelButton->Width(),
                           ProgressBar->Height());
    CancelButton->SetBounds(Margin + viewWidth - CancelButton->Width(),
                            row + (ProgressBar->Height() - CancelButton->Height()) / 2,
                            CancelButton->Width(), CancelButton->Height());
    // The display bitmap follows the control.
    if (TBitmap* display = xmg->DisplayBitmap()) display->SetSize(viewWidth, viewHeight);
    Redraw();
}

// What the view shows now, drawn again: after a resize, a zoom or a scroll.
void TShowcaseForm::Redraw() {
    if (!xmg->DisplayBitmap()) return;
    if (pictureFile_.empty())
        ShowEmptyView(emptyText_);
    else
        Present(Angle());
    ShowZoom();
}

double TShowcaseForm::FitScale() const {
    const TBitmap* turned = xmg->Bmps[Turned];
    if (turned->Width() <= 0 || turned->Height() <= 0) return 1;
    return std::min(
        {1.0, double(xmg->Width()) / turned->Width(), double(xmg->Height()) / turned->Height()});
}

double TShowcaseForm::Scale() const {
    return zoom_ > 0 ? zoom_ : FitScale();
}

namespace {

// Along one axis: where the working area of `size` pixels, drawn `drawn` wide, starts in a view
// of `view` pixels, its middle at `centre` (a working-area pixel) where it is larger than the
// view, and the centre taken back inside.
int Placed(int view, int drawn, double scale, double& centre, int size) {
    if (drawn <= view) {
        centre = size / 2.0;
        return (view - drawn) / 2;
    }
    const double half = view / 2.0 / scale;
    centre = std::clamp(centre, half, size - half);
    return std::clamp(int(std::lround(view / 2.0 - centre * scale)), view - drawn, 0);
}

} // namespace

TRect TShowcaseForm::WorkingAreaInView() const {
    const TBitmap* turned = xmg->Bmps[Turned];
    const double scale = Scale();
    const int width = std::max(1, int(std::lround(turned->Width() * scale)));
    const int height = std::max(1, int(std::lround(turned->Height() * scale)));
    const int left = Placed(xmg->Width(), width, scale, centreX_, turned->Width());
    const int top = Placed(xmg->Height(), height, scale, centreY_, turned->Height());
    return {left, top, left + width, top + height};
}

TRect TShowcaseForm::PictureArea() const {
    const TRect whole = WorkingAreaInView();
    return {std::max(0, whole.Left), std::max(0, whole.Top), std::min(xmg->Width(), whole.Right),
            std::min(xmg->Height(), whole.Bottom)};
}

void TShowcaseForm::ZoomTo(double zoom) {
    zoom_ = zoom;
    Redraw();
}

void TShowcaseForm::ZoomBy(int steps) {
    ZoomTo(NextZoom(steps));
}

// One step of Zooms up or down from the scale shown; stepped down to the whole picture in
// sight, Fit.
double TShowcaseForm::NextZoom(int steps) const {
    const double scale = Scale();
    double next = scale;
    if (steps > 0) {
        const auto it = std::upper_bound(Zooms.begin(), Zooms.end(), scale * 1.0001);
        next = it == Zooms.end() ? Zooms.back() : *it;
    } else if (steps < 0) {
        const auto it = std::lower_bound(Zooms.begin(), Zooms.end(), scale / 1.0001);
        next = it == Zooms.begin() ? Zooms.front() : *(it - 1);
    }
    return steps < 0 && next <= FitScale() ? 0 : next;
}

void TShowcaseForm::ScrollBy(int dx, int dy) {
    const double scale = Scale();
    centreX_ += dx / scale;
    centreY_ += dy / scale;
    Redraw();
}

void TShowcaseForm::ShowZoom() {
    ZoomLabel->SetCaption(zoom_ > 0 ? Format("%.0f %%", zoom_ * 100)
                                    : Format("Fit: %.0f %%", FitScale() * 100));
}

void TShowcaseForm::FitButtonClick(TObject* /*Sender*/) {
    ZoomTo(0);
}
void TShowcaseForm::ActualSizeButtonClick(TObject* /*Sender*/) {
    ZoomTo(1);
}
void TShowcaseForm::ZoomInButtonClick(TObject* /*Sender*/) {
    ZoomBy(1);
}
void TShowcaseForm::ZoomOutButtonClick(TObject* /*Sender*/) {
    ZoomBy(-1);
}

// The keys of the whole window, where the control with the focus leaves them.
void TShowcaseForm::FormKeyDown(TObject* /*Sender*/, std::uint16_t& key, TShiftState shift) {
    const bool ctrl = shift == ssCtrl, plain = shift == 0;
    const bool shiftedCtrl = shift == (ssCtrl | ssShift);
    if (ctrl && key == 'O') {
        if (OpenButton->Enabled()) OpenButton->Click();
    } else if (ctrl && key == 'S') {
        if (SaveButton->Enabled()) SaveButton->Click();
    } else if (ctrl && (key == 'Q' || key == 'W')) {
        Close();
    } else if (plain && key == VK_F11) {
        SetFullScreen(!FullScreen());
    } else if ((ctrl || shiftedCtrl) && (key == VK_OEM_PLUS || key == VK_ADD)) {
        ZoomBy(1);
    } else if (ctrl && (key == VK_OEM_MINUS || key == VK_SUBTRACT)) {
        ZoomBy(-1);
    } else if (ctrl && key == '0') {
        ZoomTo(0);
    } else if (ctrl && key == '1') {
        ZoomTo(1);
    } else if (plain && key == VK_ESCAPE) {
        // Long work hears it at its next progress; otherwise it does nothing.
        if (busy_) cancel_ = true;
    } else {
        return;
    }
    key = 0;
}

// Ctrl and the wheel zoom about the point under the pointer; the wheel alone scrolls up and
// down, with Shift left and right.
void TShowcaseForm::FormMouseWheel(TObject* /*Sender*/, TShiftState shift, int delta, int x, int y,
                                   bool& handled) {
    if (pictureFile_.empty() || delta == 0) return;
    handled = true;
    const int notches = delta / WheelNotch != 0 ? delta / WheelNotch : (delta > 0 ? 1 : -1);
    if (shift & ssCtrl) {
        const TRect whole = WorkingAreaInView();
        const double before = Scale();
        // The working-area point under the pointer stays under it.
        const double px = (x - xmg->Left() - whole.Left) / before;
        const double py = (y - xmg->Top() - whole.Top) / before;
        zoom_ = NextZoom(notches > 0 ? 1 : -1);
        const double after = Scale();
        centreX_ = px + (centreX_ - px) * before / after;
        centreY_ = py + (centreY_ - py) * before / after;
        Redraw();
    } else if (shift & ssShift) {
        ScrollBy(-notches * WheelScroll, 0);
    } else {
        ScrollBy(0, -notches * WheelScroll);
    }
}

// The left button held on a picture larger than the view drags it along with the pointer.
void TShowcaseForm::FormMouseDown(TObject* /*Sender*/, TMouseButton button, TShiftState /*Shift*/,
                                  int x, int y) {
    const TRect whole = WorkingAreaInView();
    const bool larger = whole.Width() > xmg->Width() || whole.Height() > xmg->Height();
    const bool onView = x >= xmg->Left() && x < xmg->Left() + xmg->Width() && y >= xmg->Top() &&
                        y < xmg->Top() + xmg->Height();
    if (button == mbLeft && larger && onView && !pictureFile_.empty()) dragFrom_ = TPoint{x, y};
}

void TShowcaseForm::FormMouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int x, int y) {
    if (!dragFrom_) return;
    const TPoint from = *dragFrom_;
    dragFrom_ = TPoint{x, y};
    ScrollBy(from.X - x, from.Y - y);
}

void TShowcaseForm::FormMouseUp(TObject* /*Sender*/, TMouseButton button, TShiftState /*Shift*/,
                                int /*X*/, int /*Y*/) {
    if (button == mbLeft) dragFrom_.reset();
}
