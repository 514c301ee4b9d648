/*
 * Stands in for a toolkit with plain records: the Create calls go through Make, which enters each
 * record in a set of live widgets, the setters write into it, and DestroyWidget takes it out
 * again. Posted functions wait in one queue that DispatchPending empties from the front, one per
 * call, and WaitAndDispatch builds on that. Input in the queue is discarded rather than run while
 * a busy time is on. The fixture at the end resets this shared state around each test and checks
 * that no live widget remains.
 */
#include "MemoryWidgetSet.h"

#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TLabel.h"
#include "platform/core/Exception.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using namespace ximage3;

MemoryWidgetSet::MemoryWidgetSet() {
    AddPiece<TWSButton>(*this);
    AddPiece<TWSCheckBox>(*this);
    AddPiece<TWSImage>(*this);
    AddPiece<TWSLabel>(*this);
    AddPiece<TWSTrackBar>(*this);
    AddPiece<TWSProgressBar>(*this);
    AddPiece<TWSForm>(*this);
    AddPiece<TWSBusy>(*this);
    AddPiece<TWSOpenDialog>(*this);
}

MemoryWidgetSet& MemoryWidgetSet::Installed() {
    // Built on the first call and shared from then on, so what one test leaves here reaches the
    // next unless Reset clears it.
    static MemoryWidgetSet widgets;
    return widgets;
}

// The record starts hidden and enabled, from its field defaults. It belongs to the set until
// DestroyWidget deletes it; the entry in live_ is what lets TearDown count the ones not given
// back.
TControlHandle* MemoryWidgetSet::Make(TControlHandle::Kind kind, TControl& control) {
    auto* widget = new TControlHandle;
    widget->Type = kind;
    widget->Control = &control;
    live_.insert(widget);
    return widget;
}

TControlHandle* MemoryWidgetSet::CreateForm(TForm& form) {
    return Make(TControlHandle::Form, form);
}
TControlHandle* MemoryWidgetSet::CreateButton(TButton& button) {
    return Make(TControlHandle::Button, button);
}
TControlHandle* MemoryWidgetSet::CreateImage(TImage& image) {
    return Make(TControlHandle::Image, image);
}
TControlHandle* MemoryWidgetSet::CreatePanel(TControl& control) {
    return Make(TControlHandle::Panel, control);
}
TControlHandle* MemoryWidgetSet::CreateLabel(TLabel& label) {
    return Make(TControlHandle::Label, label);
}
TControlHandle* MemoryWidgetSet::CreateTrackBar(TTrackBar& bar) {
    return Make(TControlHandle::TrackBar, bar);
}
TControlHandle* MemoryWidgetSet::CreateProgressBar(TProgressBar& bar) {
    return Make(TControlHandle::ProgressBar, bar);
}
TControlHandle* MemoryWidgetSet::CreateCheckBox(TCheckBox& box) {
    return Make(TControlHandle::CheckBox, box);
}

void MemoryWidgetSet::DestroyWidget(TControlHandle* widget) {
    EXPECT_TRUE(live_.erase(widget)) << "a widget given back twice, or never made here";
    // The widget is already out of live_, so only the others are visited. Children outlive their
    // parent here and simply become parentless, and no label keeps a pointer to a deleted record.
    for (TControlHandle* w : live_) {
        if (w->Parent == widget) w->Parent = nullptr;
        if (w->FocusControl == widget) w->FocusControl = nullptr;
    }
    if (focused_ == widget) focused_ = nullptr;
    delete widget;
}

// Bounds, visibility and enabling are recorded without an echo check; only the caption, the track
// bar range and the checked state have one.
void MemoryWidgetSet::SetBounds(TControlHandle* widget, const TRect& bounds) {
    widget->Bounds = bounds;
}
void MemoryWidgetSet::SetVisible(TControlHandle* widget, bool visible) {
    widget->Visible = visible;
}
void MemoryWidgetSet::SetEnabled(TControlHandle* widget, bool enabled) {
    widget->Enabled = enabled;
}
void MemoryWidgetSet::SetCaption(TControlHandle* widget, const std::string& caption) {
    // Compared before the assignment, since afterwards the two would always be equal. If the user
    // typed "ab", setting "ab" during the report fails the test, while setting "AB" passes as a
    // correction.
    CheckEcho(widget, widget->Caption == caption, "SetCaption");
    widget->Caption = caption;
}
void MemoryWidgetSet::SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) {
    // The tuples of references compare all six fields at once. After the user moves Position from
    // 3 to 4, a call with 4 and the same limits is an echo; one that also changes Max from 10 to
    // 20 is not.
    const auto fields = [](const TTrackBarRange& r) {
        return std::tie(r.Min, r.Max, r.Position, r.LineSize, r.PageSize, r.Frequency);
    };
    CheckEcho(bar, fields(bar->Range) == fields(range), "SetTrackBarRange");
    bar->Range = range;
}
void MemoryWidgetSet::SetChecked(TControlHandle* box, bool checked) {
    CheckEcho(box, box->Checked == checked, "SetChecked");
    box->Checked = checked;
}
void MemoryWidgetSet::SetParent(TControlHandle* widget, TControlHandle* parent) {
    widget->Parent = parent;
    widget->Visible = false; // as a toolkit hides a widget that changes parent
}
void MemoryWidgetSet::Invalidate(TControlHandle* widget) {
    ++widget->Invalidations;
}
void MemoryWidgetSet::SetTabOrder(TControlHandle* first, TControlHandle* second) {
    TabOrders.emplace_back(first, second);
}
void MemoryWidgetSet::SetFocus(TControlHandle* widget) {
    focused_ = widget;
}
bool MemoryWidgetSet::Focused(TControlHandle* widget) {
    // Without the null test, a null widget would count as focused whenever nothing has the focus.
    return widget && widget == focused_;
}

void MemoryWidgetSet::SetFormBounds(TControlHandle* form, const TRect& bounds, bool fixedSize) {
    form->Bounds = bounds;
    form->FixedSize = fixedSize;
}
void MemoryWidgetSet::SetFormMinimumSize(TControlHandle* form, int width, int height) {
    form->MinWidth = width;
    form->MinHeight = height;
}
void MemoryWidgetSet::SetFormFullScreen(TControlHandle* form, bool fullScreen) {
    form->FullScreen = fullScreen;
}
void MemoryWidgetSet::SetFormFlags(TControlHandle* form, TFormBorderStyle style,
                                   TBorderIcons icons) {
    form->BorderStyle = style;
    form->BorderIcons = icons;
}
void MemoryWidgetSet::SetFormColor(TControlHandle* form, TColor color) {
    form->Color = color;
}
void MemoryWidgetSet::SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) {
    form->Font = font;
    form->FontColor = color;
}
// The top left corner stays and the size grows. With the default frame, bounds of 0, 0, 100, 50
// give 0, 0, 108, 74: two sides of 4 across, a title of 20 and a bottom edge of 4 down.
TRect MemoryWidgetSet::FrameBounds(TControlHandle* form) {
    const TRect& r = form->Bounds;
    return {r.Left, r.Top, r.Right + 2 * FrameWidth, r.Bottom + TitleHeight + FrameWidth};
}
// Always has a value here. With the default screen the right edge is 1280, or 2560 for the whole
// desktop.
std::optional<TRect> MemoryWidgetSet::ScreenArea(bool wholeDesktop) {
    TRect area = Screen;
    if (wholeDesktop) area.Right += Screen.Width();
    return area;
}
void MemoryWidgetSet::RealizeForm(TControlHandle* form) {
    form->Realized = true;
}
void MemoryWidgetSet::ShowForm(TControlHandle* form) {
    form->Visible = true;
    ++form->Shows;
}
void MemoryWidgetSet::HideForm(TControlHandle* form) {
    form->Visible = false;
}
void MemoryWidgetSet::CloseForm(TControlHandle* form) {
    form->Visible = false;
    // The cast relies on the handle coming from CreateForm, which stores a TForm as the control.
    // The form is already hidden when it hears of the closing.
    static_cast<TForm*>(form->Control)->WindowClosed();
}

void MemoryWidgetSet::Attach(TApplication& app) {
    attached_.push_back(&app);
}
void MemoryWidgetSet::Detach(TApplication& app) {
    attached_.erase(std::remove(attached_.begin(), attached_.end(), &app), attached_.end());
}

bool MemoryWidgetSet::DispatchPending() {
    if (messages_.empty()) return false;
    // Taken off the queue before it runs, because the function may itself post, dispatch or reset
    // messages.
    Message message = std::move(messages_.front());
    messages_.pop_front();
    if (message.Input && BusyCursor)
        ++DroppedInput;
    else
        message.Run();
    // Dropped input also counts as a message handled, so a caller looping until false still
    // empties the queue.
    return true;
}

void MemoryWidgetSet::BeginBusy(TControlHandle* /*atHand*/) {
    EXPECT_FALSE(BusyCursor) << "the application nests its busy times itself";
    BusyCursor = true;
}

void MemoryWidgetSet::EndBusy() {
    // Input still waiting goes too, and other messages keep their order: a queue of one plain
    // message and two inputs adds 2 to DroppedInput and keeps one.
    DroppedInput +=
        static_cast<int>(std::erase_if(messages_, [](const Message& m) { return m.Input; }));
    BusyCursor = false;
}

// A message goes before a wake-up, which is then kept for a later call. With one of each, the
// first call runs the message, the second uses up the wake-up and the third fails the test and
// terminates the applications, so that their loops can end.
void MemoryWidgetSet::WaitAndDispatch() {
    if (DispatchPending()) return;
    if (wakeUps_ > 0) {
        --wakeUps_;
        return;
    }
    ADD_FAILURE() << "waiting for a message that nothing will post";
    for (TApplication* app : attached_) app->Terminate();
}

void MemoryWidgetSet::PostQuit() {
    Post([this] {
        // The list is copied when the message runs, not when it is posted, so it holds the
        // applications attached by then, and the loop is unaffected if Terminate changes
        // attached_.
        for (TApplication* app : std::vector<TApplication*>(attached_)) app->Terminate();
    });
}

void MemoryWidgetSet::UserEdits(TControlHandle* widget,
                                const std::function<void(TControlHandle&)>& change,
                                const std::function<void()>& report) {
    ASSERT_TRUE(widget && live_.count(widget)) << "the user edits a widget that does not exist";
    change(*widget);
    // The guard's reference binds to edited_ itself, as the assignment yields it, so its
    // destructor clears the member. The mark covers only the report, since `change` has already
    // run.
    struct Editing {
        TControlHandle*& edited;
        ~Editing() { edited = nullptr; } // also when the report throws
    } editing{edited_ = widget};
    report();
}

void MemoryWidgetSet::CheckEcho(const TControlHandle* widget, bool same, const char* call) const {
    if (widget == edited_ && same)
        ADD_FAILURE() << call
                      << " told the widget the user is editing the value it already shows: a "
                         "control must not echo the user's change back to its widget";
}

// Live widgets and attached applications stay, as they leave only through DestroyWidget and
// Detach.
void MemoryWidgetSet::Reset() {
    messages_.clear();
    BusyCursor = false;
    DroppedInput = 0;
    ErrorBoxes.clear();
    OnOpenDialog = nullptr;
    OpenDialogs.clear();
    OnSaveDialog = nullptr;
    SaveDialogs.clear();
    TabOrders.clear();
    edited_ = nullptr;
    wakeUps_ = 0;
    Paced = true;
    Rate = 0.0;
}

void MemoryWidgetSet::ShowErrorBox(const std::string& title, const std::string& text) {
    ErrorBoxes.push_back({title, text});
}

std::optional<std::string> MemoryWidgetSet::ExecuteOpenDialog(const TOpenFileRequest& request) {
    // Recorded before it is answered, so a cancelled dialog is seen as well.
    OpenDialogs.push_back(request);
    return OnOpenDialog ? OnOpenDialog(request) : std::nullopt;
}

std::optional<std::string> MemoryWidgetSet::ExecuteSaveDialog(const TOpenFileRequest& request) {
    SaveDialogs.push_back(request);
    return OnSaveDialog ? OnSaveDialog(request) : std::nullopt;
}

TextMask MemoryWidgetSet::RenderText(const LOGFONT&, int, int, const std::string&, bool) {
    throw EInvalidGraphicOperation("No text rendering in memory");
}
TextExtent MemoryWidgetSet::MeasureText(const LOGFONT&, const std::string&) {
    throw EInvalidGraphicOperation("No text rendering in memory");
}
bool MemoryWidgetSet::RendersWithOutlineFont(const LOGFONT&) {
    throw EInvalidGraphicOperation("No text rendering in memory");
}

void MemoryTest::SetUp() {
    // Before the application is made, so that nothing its constructor asks of the widget set is
    // wiped.
    widgets.Reset();
    Application = new TApplication(nullptr);
}

void MemoryTest::TearDown() {
    // Deleted before the count, so that widgets released along with the application are not
    // reported. The last Reset drops queued functions and dialog answers, which may refer to the
    // finished test's variables.
    delete Application;
    Application = nullptr;
    EXPECT_EQ(widgets.LiveWidgets(), 0) << "widgets not given back";
    widgets.Reset();
}
