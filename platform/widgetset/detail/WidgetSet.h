// The widget set: the one way the window classes reach the toolkit.
//
// The controls, forms, the application object and the file dialogs keep their state and logic in
// plain C++ and hand every effect on the screen to the widget set in use: make a widget, place
// it, show it, give it a caption; run the messages; show the open-file dialog and the error
// box. platform_qt implements it over Qt Widgets and its program entry installs it before
// WinMain; tests may install one of their own. Private to the class library.
//
// What every widget takes (bounds, visibility, caption, parent, focus), the message loop, the
// paced presentation and the error box are methods of TWidgetSet itself. What only one class of
// control needs is a piece of the widget set (TWidgetSetPiece): an interface that the control's
// unit declares beside the control (TWSButton in controls/detail/TWSButton.h, TWSForm in
// forms/detail/TWSForm.h, ...) and that each widget set implements and adds to itself with
// AddPiece. A control finds its piece with RequirePiece<TWSButton>(). So a new control brings
// its own piece, and a widget set grows by one class, not by a method on this interface.
//
// A widget is made for one control and reports the toolkit's events back to it (a click to
// TButton::Click, a close to TForm::WindowClosed, a move to TForm::WindowMoved). Widgets are
// addressed by the control's handle; a widget that has gone with its parent's widget takes
// every call as a no-op (and is never focused).
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/detail/TextRenderer.h"

#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace ximage3 {

class TApplication;
class TControl;
struct TControlHandle;

// The part of a widget set for one class of control. Each piece interface names itself
// (static constexpr const char* Name = "TWSButton") for the message of a missing piece.
class TWidgetSetPiece {
public:
    virtual ~TWidgetSetPiece() = default;
};

class TWidgetSet : public TTextRenderer {
public:
    virtual ~TWidgetSet() = default;

    // ---- Pieces ----
    // Adds the piece that implements the interface Piece; the widget set keeps it alive.
    template <class Piece>
    void AddPiece(Piece& piece) {
        pieces_[std::type_index(typeid(Piece))] = &piece;
    }
    // Takes the piece of Piece away: the controls that need it can then not be made.
    template <class Piece>
    void RemovePiece() {
        pieces_.erase(std::type_index(typeid(Piece)));
    }
    // The piece that implements Piece; null when this widget set has none.
    template <class Piece>
    Piece* FindPiece() const {
        auto it = pieces_.find(std::type_index(typeid(Piece)));
        return it == pieces_.end() ? nullptr : static_cast<Piece*>(it->second);
    }

    // ---- Widgets: made hidden and without parent, given back by DestroyWidget ----
    // The pieces make the widgets of their controls; a plain container is made here.
    virtual TControlHandle* CreatePanel(TControl& control) = 0;
    virtual void DestroyWidget(TControlHandle* widget) = 0;

    // Position and size in the parent's client area.
    virtual void SetBounds(TControlHandle* widget, const TRect& bounds) = 0;
    virtual void SetVisible(TControlHandle* widget, bool visible) = 0;
    virtual void SetEnabled(TControlHandle* widget, bool enabled) = 0;
    // A window's title; the text of a button, check box or label ("&" marks the
    // accelerator, "&&" is a plain "&").
    virtual void SetCaption(TControlHandle* widget, const std::string& caption) = 0;
    // Null: no parent. The widget is then hidden until shown again.
    virtual void SetParent(TControlHandle* widget, TControlHandle* parent) = 0;
    // A repaint at the next paint.
    virtual void Invalidate(TControlHandle* widget) = 0;
    // Tab moves from first to second.
    virtual void SetTabOrder(TControlHandle* first, TControlHandle* second) = 0;
    virtual void SetFocus(TControlHandle* widget) = 0;
    virtual bool Focused(TControlHandle* widget) = 0;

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

    // ---- The program's windows' icon ----
    // The icon theme's icon of that name, else the icon files installed with the program
    // (<prefix>/share/icons/hicolor/<N>x<N>/apps/<name>.png beside <prefix>/bin); false when
    // neither is there (the toolkit's own icon stays).
    virtual bool SetApplicationIcon(const std::string& name) = 0;

private:
    std::map<std::type_index, TWidgetSetPiece*> pieces_;
};

// The widget set in use; null until one is installed.
TWidgetSet* WidgetSet();
// Installs the widget set (null: none); it must outlive every control made with it.
void SetWidgetSet(TWidgetSet* widgetSet);
// The widget set in use; raises EComponentError("No widget set installed") without one.
TWidgetSet& RequireWidgetSet();

// The piece Piece of the widget set in use; raises EComponentError("No widget set installed")
// without one, and EComponentError("The widget set has no <piece>") when it lacks the piece.
[[noreturn]] void MissingWidgetSetPiece(const char* piece);
template <class Piece>
Piece& RequirePiece() {
    Piece* piece = RequireWidgetSet().FindPiece<Piece>();
    if (!piece) MissingWidgetSetPiece(Piece::Name);
    return *piece;
}

} // namespace ximage3
