// Forms: top-level windows built from a form resource.
//
// A form class derives from TForm, declares its published members in a TFormBinding and
// reads its resource in its owner-only constructor:
//
//   TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { ReadFormResource(binding); }
//
// TApplication::CreateForm then runs OnCreate (unless OldCreateOrder) and registers the
// window. Closing the main form terminates the application; the form itself lives on
// until its owner destroys it.
//
// Width and Height of a form are those of its client area (the frame belongs to the
// window system), so they equal ClientWidth and ClientHeight.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"
#include "platform/forms/FormTypes.h"
#include "platform/graphics/TFont.h"

namespace ximage3 {

class TFormBinding;

class XIMAGE3_API TForm : public TWinControl {
public:
    // The owner-only constructor: a hidden form owned by AOwner, with its window. A derived
    // class reads its resource here (ReadFormResource). Raises EComponentError without a widget
    // set or with one that has no forms.
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // The size of the client area: Width and Height under other names.
    int ClientWidth() const { return Width(); }
    void SetClientWidth(int width) { SetWidth(width); }
    int ClientHeight() const { return Height(); }
    void SetClientHeight(int height) { SetHeight(height); }

    // Where the window goes when it is first shown.
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position);
    // bsSingle and bsDialog: fixed size; bsSizeable: the user may resize; bsNone: no frame.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    // Which boxes the title bar offers; without biMaximize there is no maximize box.
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    // Background of the client area.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // The font of the form and, unless they set their own, of its controls.
    TFont* Font() { return &font_; }

    // True: OnCreate runs inside the constructor, once the resource is read.
    // False: it runs after the constructor has finished (see TApplication::CreateForm).
    bool OldCreateOrder() const { return oldCreateOrder_; }
    void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
    // Design metrics, kept as read; no scaling is done.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int value) { textHeight_ = value; }

    TNotifyEvent OnCreate; // the form was created (see OldCreateOrder for when)
    // The client area changed its size, by the user or the program.
    TNotifyEvent OnResize;
    // A key that no control of the form took (a button takes Space, a track bar the arrows).
    TKeyEvent OnKeyDown;
    // The mouse wheel over the form where no control took it.
    TMouseWheelEvent OnMouseWheel;
    // A mouse button pressed and released over the form where no control took it, and the
    // moves between (a drag).
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // The smallest client area the user can make the window; 0 x 0 (the default): no limit.
    int MinClientWidth() const { return minWidth_; }
    int MinClientHeight() const { return minHeight_; }
    void SetMinClientSize(int width, int height);
    // The window over the whole screen without its frame, or back as it was.
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen);

    // Whether files dragged from the desktop may be dropped on the window; they then reach
    // OnDropFiles (the class library's DragAcceptFiles and WM_DROPFILES). Off by default.
    bool AllowDropFiles() const { return allowDropFiles_; }
    void SetAllowDropFiles(bool allow);
    TDropFilesEvent OnDropFiles;

    // Shows the window (placed by Position the first time) and brings it to the front.
    void Show();
    // Hides the window.
    void Hide();
    // Closes the window as the user would.
    void Close();
    // Shows (Show) or hides (Hide) the window.
    void SetVisible(bool visible) override;

    // Gives the window its native side now, before it is first shown (the application does it
    // once the form is constructed).
    void HandleNeeded();

    // Called once construction is complete: runs OnCreate unless OldCreateOrder.
    void AfterConstruction();

    // Runs OnCreate; an exception from the handler goes to Application->HandleException.
    void DoCreate();

    bool ReadProperty(const TPropertyReader& reader) override;

    // For the widget set: the user closed the window.
    void WindowClosed();
    // For the widget set: files were dropped on the window (local files only, full paths).
    void FilesDropped(const std::vector<std::string>& fileNames);
    // For the widget set: the window was moved or resized (not by the form); the form's
    // bounds follow without being applied again.
    void WindowMoved(int left, int top, int width, int height);
    // For the widget set: a key or the wheel that no control took. True when a handler took it.
    bool KeyPressed(std::uint16_t key, TShiftState shift);
    bool WheelTurned(TShiftState shift, int wheelDelta, int x, int y);
    // For the widget set: a mouse button that no control took pressed, the mouse moved with
    // it held, and the button released; true when the form has a handler.
    bool MousePressed(TMouseButton button, TShiftState shift, int x, int y);
    bool MouseMoved(TShiftState shift, int x, int y);
    bool MouseReleased(TMouseButton button, TShiftState shift, int x, int y);
    // For the widget set: the window system left full screen (or entered it) by itself.
    void FullScreenChanged(bool fullScreen) { fullScreen_ = fullScreen; }

protected:
    // Reads the form resource registered for the binding's class into this form.
    void ReadFormResource(const TFormBinding& binding);

private:
    void ApplyBounds() override;
    void ApplyCaption() override;
    void ApplyWindowFlags();
    void ApplyColor();
    void ApplyFont();
    void PlaceWindow();
    void SizeMaybeChanged();

    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TColor color_ = clBtnFace;
    TFont font_;
    bool oldCreateOrder_ = false;
    bool allowDropFiles_ = false;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    bool placed_ = false;
    bool fullScreen_ = false;
    int minWidth_ = 0;
    int resizedWidth_ = 0; // the size OnResize last told of
    int resizedHeight_ = 0;
    int minHeight_ = 0;
};

} // namespace ximage3
