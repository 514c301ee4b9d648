// A widget set that keeps its widgets in memory, for the tests of the toolkit-neutral side:
// each widget records what the class library last asked of it, messages are functions
// posted by the test, and the boxes answer as the test says.
#pragma once

#include "platform/controls/TControl.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/controls/detail/TWSButton.h"
#include "platform/controls/detail/TWSCheckBox.h"
#include "platform/controls/detail/TWSImage.h"
#include "platform/controls/detail/TWSLabel.h"
#include "platform/controls/detail/TWSProgressBar.h"
#include "platform/controls/detail/TWSTrackBar.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/detail/TWSOpenDialog.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/detail/TWSBusy.h"
#include "platform/forms/detail/TWSForm.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace ximage3;

// The library leaves the widget behind a control to each widget set; this is the memory one's.
namespace ximage3 {

// A widget in memory.
struct TControlHandle {
    enum Kind { Form, Button, Image, Panel, Label, TrackBar, ProgressBar, CheckBox };

    Kind Type = Panel;
    TControl* Control = nullptr;
    TControlHandle* Parent = nullptr;
    TRect Bounds;
    bool Visible = false;
    bool Enabled = true;
    std::string Caption;
    int Invalidations = 0;
    int PacedChanges = 0; // of Invalidations, those asked for paced
    // Labels, track bars, progress bars and check boxes.
    TControlHandle* FocusControl = nullptr;
    TTrackBarRange Range;
    TProgressRange Progress;
    int ProgressChanges = 0;
    bool Checked = false;
    // Forms.
    bool FixedSize = false;
    TFormBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = 0;
    TColor Color = clNone;
    LOGFONT Font{};
    TColor FontColor = clNone;
    bool Realized = false;
    bool AcceptsDrops = false;
    int MinWidth = 0;
    int MinHeight = 0;
    bool FullScreen = false;
    int Shows = 0;
};

} // namespace ximage3

struct SeenErrorBox {
    std::string Title;
    std::string Text;
};

class MemoryWidgetSet final : public TWidgetSet,
                              public TWSButton,
                              public TWSCheckBox,
                              public TWSImage,
                              public TWSLabel,
                              public TWSTrackBar,
                              public TWSProgressBar,
                              public TWSForm,
                              public TWSBusy,
                              public TWSOpenDialog {
public:
    // Every piece is the widget set itself.
    MemoryWidgetSet();

    // The one the test program installs.
    static MemoryWidgetSet& Installed();

    TControlHandle* CreateForm(TForm& form) override;
    TControlHandle* CreateButton(TButton& button) override;
    TControlHandle* CreateImage(TImage& image) override;
    TControlHandle* CreatePanel(TControl& control) override;
    TControlHandle* CreateLabel(TLabel& label) override;
    TControlHandle* CreateTrackBar(TTrackBar& bar) override;
    TControlHandle* CreateProgressBar(TProgressBar& bar) override;
    TControlHandle* CreateCheckBox(TCheckBox& box) override;
    void DestroyWidget(TControlHandle* widget) override;

    void SetBounds(TControlHandle* widget, const TRect& bounds) override;
    void SetVisible(TControlHandle* widget, bool visible) override;
    void SetEnabled(TControlHandle* widget, bool enabled) override;
    void SetCaption(TControlHandle* widget, const std::string& caption) override;
    void SetFocusControl(TControlHandle* label, TControlHandle* control) override {
        label->FocusControl = control;
    }
    void SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) override;
    void SetProgressRange(TControlHandle* bar, const TProgressRange& range) override {
        bar->Progress = range;
        ++bar->ProgressChanges;
    }
    void SetChecked(TControlHandle* box, bool checked) override;
    void SetParent(TControlHandle* widget, TControlHandle* parent) override;
    void Invalidate(TControlHandle* widget) override;
    void SetTabOrder(TControlHandle* first, TControlHandle* second) override;
    void SetFocus(TControlHandle* widget) override;
    bool Focused(TControlHandle* widget) override;

    void SetFormBounds(TControlHandle* form, const TRect& bounds, bool fixedSize) override;
    void SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) override;
    void SetFormColor(TControlHandle* form, TColor color) override;
    void SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) override;
    TRect FrameBounds(TControlHandle* form) override;
    std::optional<TRect> ScreenArea(bool wholeDesktop) override;
    void RealizeForm(TControlHandle* form) override;
    void ShowForm(TControlHandle* form) override;
    void HideForm(TControlHandle* form) override;
    void SetAcceptDrops(TControlHandle* form, bool accept) override { form->AcceptsDrops = accept; }
    void CloseForm(TControlHandle* form) override;
    void SetFormMinimumSize(TControlHandle* form, int width, int height) override;
    void SetFormFullScreen(TControlHandle* form, bool fullScreen) override;

    // Busy: input posted with PostInput is dropped when it comes up, and at the end.
    void BeginBusy(TControlHandle* atHand) override;
    void EndBusy() override;

    void Attach(TApplication& app) override;
    void Detach(TApplication& app) override;
    std::string ProgramName() override { return {}; } // the class library finds it itself
    bool DispatchPending() override;
    // Runs the next posted message; with none posted and no wake-up it fails the test and
    // returns instead of waiting for ever.
    void WaitAndDispatch() override;
    void WakeUp() override { ++wakeUps_; }

    void SetPacedPresentation(TApplication&, bool paced) override { Paced = paced; }
    void SetRefreshRate(TApplication&, double hz) override { Rate = hz; }
    // Presented at once: memory has no refresh to wait for.
    void PictureChanged(TApplication&, TControlHandle* image) override {
        ++image->Invalidations;
        ++image->PacedChanges;
    }
    bool PresentationWaiting(TApplication&) override { return false; }

    void ShowErrorBox(const std::string& title, const std::string& text) override;
    bool SetApplicationIcon(const std::string& name) override {
        ApplicationIcon = name;
        return true;
    }
    std::string ApplicationIcon; // the name last asked for
    std::optional<std::string> ExecuteOpenDialog(const TOpenFileRequest& request) override;
    std::optional<std::string> ExecuteSaveDialog(const TOpenFileRequest& request) override;

    // No text in memory: these raise EInvalidGraphicOperation.
    TextMask RenderText(const LOGFONT&, int, int, const std::string&, bool) override;
    TextExtent MeasureText(const LOGFONT&, const std::string&) override;
    bool RendersWithOutlineFont(const LOGFONT&) override;

    // ---- For the tests ----
    // Posts a message; ProcessMessages and Run dispatch it.
    void Post(std::function<void()> message) { messages_.push_back({std::move(message), false}); }
    // Posts the user's input (a key, a click): dropped instead of run while busy.
    void PostInput(std::function<void()> input) { messages_.push_back({std::move(input), true}); }
    // Posts the toolkit's quit request.
    void PostQuit();
    // The user changes `widget` as a toolkit's widget changes itself: `change` gives the record
    // what the widget now shows (Checked, Range.Position, Caption), then `report` tells the
    // control (ToggledByUser, MovedByUser). Telling that widget again the value it already shows,
    // while the report runs, fails the test: harmless for a check box, it moves a text box's
    // cursor to its end and loses its undo (the echo of a user's change).
    void UserEdits(TControlHandle* widget, const std::function<void(TControlHandle&)>& change,
                   const std::function<void()>& report);
    // Forgets everything a test left: messages, boxes, answers, wake-ups, pacing.
    void Reset();
    int LiveWidgets() const { return static_cast<int>(live_.size()); }

    // The screen; the desktop is twice as wide. A frame adds this much on each side, and
    // its title bar on top.
    TRect Screen{0, 0, 1280, 1024};
    int FrameWidth = 4;
    int TitleHeight = 20;

    // What the application object last passed on of its pacing.
    bool Paced = true;
    double Rate = 0.0;

    std::vector<SeenErrorBox> ErrorBoxes;
    // Answers the open-file dialog; none set: the user cancels.
    std::function<std::optional<std::string>(const TOpenFileRequest&)> OnOpenDialog;
    std::vector<TOpenFileRequest> OpenDialogs;
    // The same for the save-file dialog.
    std::function<std::optional<std::string>(const TOpenFileRequest&)> OnSaveDialog;
    std::vector<TOpenFileRequest> SaveDialogs;
    std::vector<std::pair<TControlHandle*, TControlHandle*>> TabOrders;
    // The busy time: whether it is on (the busy cursor shown), and the input dropped in it.
    bool BusyCursor = false;
    int DroppedInput = 0;

private:
    TControlHandle* Make(TControlHandle::Kind kind, TControl& control);

    std::set<TControlHandle*> live_;
    struct Message {
        std::function<void()> Run;
        bool Input = false;
    };
    std::deque<Message> messages_;
    std::vector<TApplication*> attached_;
    // Fails the test when `widget` is the one the user is editing and `same` says that the
    // library is telling it what it already shows.
    void CheckEcho(const TControlHandle* widget, bool same, const char* call) const;

    TControlHandle* focused_ = nullptr;
    TControlHandle* edited_ = nullptr; // inside UserEdits
    int wakeUps_ = 0;
};

// The memory widget of a control; null before it exists.
inline TControlHandle* WidgetOf(const TControl* control) {
    return control ? control->Handle() : nullptr;
}

// A fresh application object for each test, as the program entry makes one; every widget
// is given back by the end.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    MemoryWidgetSet& widgets = MemoryWidgetSet::Installed();
};
