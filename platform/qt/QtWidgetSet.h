// The widget set over Qt Widgets. The program entry (platform_main) installs one, after the
// QApplication exists:
//
//   QtWidgetSet widgets;
//   SetWidgetSet(&widgets);
//
// Its pieces (widgetset/detail/WidgetSet.h) live beside the widgets they make, one file a unit
// of the class library, each with the function that adds them: AddControlPieces
// (QtControls.cpp, with the image widget of ImageWidget.cpp), AddFormPieces (QtForms.cpp, with
// the busy time of QtBusy.cpp) and AddDialogPieces (QtFileDialog.cpp).
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

#include <QColor>
#include <QFont>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace ximage3 {

class QtWidgetSet final : public TWidgetSet {
public:
    // Who runs the toolkit's event loop. The class library (RunWinMain, Application->Run): a
    // quit request of the toolkit becomes Terminate, and closing the last window ends nothing
    // by itself. The program (its own QApplication::exec, TQtLibrary): a quit request still
    // ends the program's loop and marks the application as terminating, and the program's
    // quit-on-last-window setting stays as it is.
    enum class LoopOwner { ClassLibrary, Program };

    explicit QtWidgetSet(LoopOwner owner = LoopOwner::ClassLibrary);
    ~QtWidgetSet() override;

    TControlHandle* CreatePanel(TControl& control) override;
    void DestroyWidget(TControlHandle* widget) override;

    void SetBounds(TControlHandle* widget, const TRect& bounds) override;
    void SetVisible(TControlHandle* widget, bool visible) override;
    void SetEnabled(TControlHandle* widget, bool enabled) override;
    void SetCaption(TControlHandle* widget, const std::string& caption) override;
    void SetParent(TControlHandle* widget, TControlHandle* parent) override;
    void Invalidate(TControlHandle* widget) override;
    void SetTabOrder(TControlHandle* first, TControlHandle* second) override;
    void SetFocus(TControlHandle* widget) override;
    bool Focused(TControlHandle* widget) override;

    void Attach(TApplication& app) override;
    void Detach(TApplication& app) override;
    std::string ProgramName() override;
    bool DispatchPending() override;
    void WaitAndDispatch() override;
    void WakeUp() override;

    void SetPacedPresentation(TApplication& app, bool paced) override;
    void SetRefreshRate(TApplication& app, double hz) override;
    void PictureChanged(TApplication& app, TControlHandle* image) override;
    bool PresentationWaiting(TApplication& app) override;

    void ShowErrorBox(const std::string& title, const std::string& text) override;
    bool SetApplicationIcon(const std::string& name) override;

    TextMask RenderText(const LOGFONT& font, int x, int y, const std::string& text,
                        bool antialias) override;
    TextExtent MeasureText(const LOGFONT& font, const std::string& text) override;
    bool RendersWithOutlineFont(const LOGFONT& font) override;

    // Keeps the piece and adds it as the implementation of Piece.
    template <class Piece>
    void AdoptPiece(std::unique_ptr<Piece> piece) {
        AddPiece<Piece>(*piece);
        ownedPieces_.push_back(std::move(piece));
    }

private:
    // The text of a button, check box or label; false for a widget that has none.
    static bool SetControlCaption(QWidget& widget, const std::string& caption);

    struct Attached; // an application's quit watcher and frame pacer
    Attached* Find(TApplication& app);

    LoopOwner loopOwner_;
    std::map<TApplication*, std::unique_ptr<Attached>> attached_;
    std::vector<std::unique_ptr<TWidgetSetPiece>> ownedPieces_;
};

// The pieces of each unit of the class library, added to the widget set.
void AddControlPieces(QtWidgetSet& widgets);
void AddFormPieces(QtWidgetSet& widgets);
void AddDialogPieces(QtWidgetSet& widgets);

// Makes a form's window a child widget that fills `parent` and follows its size (QtForms.cpp).
void HostFormWidget(TControlHandle* form, QWidget* parent);

class TWSImage;
std::unique_ptr<TWSImage> MakeImagePiece(); // ImageWidget.cpp
class TWSBusy;
std::unique_ptr<TWSBusy> MakeBusyPiece(); // QtBusy.cpp

// The one conversion of a font record to a QFont: a negative height is the character
// height (the em), a positive one the cell height, 0 the default (13 pixels).
QFont ToQFont(const LOGFONT& font, bool antialias);

QColor ToQColor(TColor color);

} // namespace ximage3
