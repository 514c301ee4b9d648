// The widget set: the one way the window classes reach the toolkit.
//
// The controls, forms, the application object and the file dialogs keep their state and logic in
// plain C++ and hand every effect on the screen to the widget set in use: make a widget, place
// it, show it, give it a caption; run the messages; show the open-file dialog and the error
// box. platform_qt implements it over Qt Widgets and its program entry installs it before
// WinMain; tests may install one of their own. Private to the class library.
//
// A widget is made for one control and reports the toolkit's events back to it (a click to
// TButton::Click, a close to TForm::WindowClosed, a move to TForm::WindowMoved). Widgets are
// addressed by the control's handle; a widget that has gone with its parent's widget takes
// every call as a no-op (and is never focused).
#pragma once

#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/TForm.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/detail/TextRenderer.h"

#include <optional>
#include <string>
#include <vector>

class TApplication;
class TButton;
class TCheckBox;
class TControl;
class TImage;
class TLabel;
class TTrackBar;
struct TTrackBarRange;
struct TControlHandle;

// What the open-file dialog is asked to show.
struct TOpenFileRequest {
    std::string Title;
    std::vector<TFilterEntry> Filters; // none: every file
    std::string Folder;                // empty: the toolkit's choice
    std::string FileName;              // pre-filled; a full path also names the folder
    std::string DefaultExt;            // given to a name typed without extension ("bmp")
};

class TWidgetSet : public TTextRenderer {
public:
    virtual ~TWidgetSet() = default;

    // ---- Widgets: made hidden and without parent, given back by DestroyWidget ----
    virtual TControlHandle* CreateForm(TForm& form) = 0; // a top-level window
    virtual TControlHandle* CreateButton(TButton& button) = 0;
    virtual TControlHandle* CreateImage(TImage& image) = 0;     // paints image.DisplayBitmap()
    virtual TControlHandle* CreatePanel(TControl& control) = 0; // a plain container
    virtual TControlHandle* CreateLabel(TLabel& label) = 0;
    virtual TControlHandle* CreateTrackBar(TTrackBar& bar) = 0; // reports MovedByUser
    virtual TControlHandle* CreateCheckBox(TCheckBox& box) = 0; // reports ToggledByUser
    virtual void DestroyWidget(TControlHandle* widget) = 0;

    // Position and size in the parent's client area.
    virtual void SetBounds(TControlHandle* widget, const TRect& bounds) = 0;
    virtual void SetVisible(TControlHandle* widget, bool visible) = 0;
    virtual void SetEnabled(TControlHandle* widget, bool enabled) = 0;
    // A window's title; the text of a button, check box or label ("&" marks the
    // accelerator, "&&" is a plain "&").
    virtual void SetCaption(TControlHandle* widget, const std::string& caption) = 0;
    // A label's accelerator focuses `control` (null: the mark is only dropped).
    virtual void SetFocusControl(TControlHandle* label, TControlHandle* control) = 0;
    // A track bar's range, position (within the range), steps and ticks.
    virtual void SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) = 0;
    virtual void SetChecked(TControlHandle* box, bool checked) = 0;
    // Null: no parent. The widget is then hidden until shown again.
    virtual void SetParent(TControlHandle* widget, TControlHandle* parent) = 0;
    // A repaint at the next paint.
    virtual void Invalidate(TControlHandle* widget) = 0;
    // Tab moves from first to second.
    virtual void SetTabOrder(TControlHandle* first, TControlHandle* second) = 0;
    virtual void SetFocus(TControlHandle* widget) = 0;
    virtual bool Focused(TControlHandle* widget) = 0;

    // ---- Windows of forms ----
    // Bounds of the window's client area; fixedSize: the user cannot resize it.
    virtual void SetFormBounds(TControlHandle* form, const TRect& bounds, bool fixedSize) = 0;
    virtual void SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) = 0;
    virtual void SetFormColor(TControlHandle* form, TColor color) = 0;
    // The font of the window and its controls, and the colour of their text.
    virtual void SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) = 0;
    // The window with its frame, as far as the window system has told.
    virtual TRect FrameBounds(TControlHandle* form) = 0;
    // The primary screen, or the whole desktop; nothing without a screen.
    virtual std::optional<TRect> ScreenArea(bool wholeDesktop) = 0;
    // Gives the window its native side before it is first shown.
    virtual void RealizeForm(TControlHandle* form) = 0;
    // Shows the window, raises and activates it.
    virtual void ShowForm(TControlHandle* form) = 0;
    virtual void HideForm(TControlHandle* form) = 0;
    // Closes the window as the user would: the form hears WindowClosed.
    virtual void CloseForm(TControlHandle* form) = 0;

    // ---- Messages ----
    // From now on a quit request of the toolkit calls app.Terminate(); Detach ends that.
    virtual void Attach(TApplication& app) = 0;
    virtual void Detach(TApplication& app) = 0;
    // The program's file name without folder and extension; empty when the toolkit does not
    // know it.
    virtual std::string ProgramName() = 0;
    // Dispatches the messages waiting; false when there were none.
    virtual bool DispatchPending() = 0;
    // Waits for messages and dispatches them.
    virtual void WaitAndDispatch() = 0;
    // Makes a WaitAndDispatch return, now or, if none waits, the next one.
    virtual void WakeUp() = 0;

    // ---- Paced presentation, for each attached application (see TApplication) ----
    // Paced, and the rate set (0: the screen's); TApplication keeps the rule of both.
    virtual void SetPacedPresentation(TApplication& app, bool paced) = 0;
    virtual void SetRefreshRate(TApplication& app, double hz) = 0;
    // The image's picture changed, paced: present it when its window's next refresh is due
    // (FramePacing.h), or mark it for an ordinary repaint when it cannot be seen.
    virtual void PictureChanged(TApplication& app, TControlHandle* image) = 0;
    // Presents what is due; true while a visible change still waits for its refresh, which
    // then ends a WaitAndDispatch when it is due.
    virtual bool PresentationWaiting(TApplication& app) = 0;

    // ---- Boxes: modal, they return when the user has closed them ----
    // The standard error box: a stop icon, the text, one OK button.
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;
    // The full path of the name confirmed, or nothing on cancel.
    virtual std::optional<std::string> ExecuteOpenDialog(const TOpenFileRequest& request) = 0;
    // The same for a name to save under, which need not exist; an existing file is
    // confirmed only after the user agreed to replace it.
    virtual std::optional<std::string> ExecuteSaveDialog(const TOpenFileRequest& request) = 0;
};

// The widget set in use; null until one is installed.
TWidgetSet* WidgetSet();
// Installs the widget set (null: none); it must outlive every control made with it.
void SetWidgetSet(TWidgetSet* widgetSet);
// The widget set in use; raises EComponentError("No widget set installed") without one.
TWidgetSet& RequireWidgetSet();
