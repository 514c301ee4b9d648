// The widget-set piece of forms: their top-level windows. Private to the class library.
#pragma once

#include "platform/forms/FormTypes.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <optional>

namespace ximage3 {

class TForm;

class TWSForm : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSForm";
    // A top-level window that reports closes (TForm::WindowClosed), moves and resizes
    // (TForm::WindowMoved), and the keys and wheel turns its controls leave
    // (TForm::KeyPressed, TForm::WheelTurned).
    virtual TControlHandle* CreateForm(TForm& form) = 0;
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
    // Whether files may be dropped on the window: they then go to TForm::FilesDropped.
    virtual void SetAcceptDrops(TControlHandle* form, bool accept) = 0;
    // Closes the window as the user would: the form hears WindowClosed.
    virtual void CloseForm(TControlHandle* form) = 0;
    // The smallest client area the user can resize the window to (0 x 0: no limit).
    virtual void SetFormMinimumSize(TControlHandle* form, int width, int height) = 0;
    // Over the whole screen without a frame, or back as before; the window system may leave
    // it by itself, and then calls TForm::FullScreenChanged.
    virtual void SetFormFullScreen(TControlHandle* form, bool fullScreen) = 0;
};

} // namespace ximage3
