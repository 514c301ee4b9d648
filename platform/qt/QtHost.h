// The class library inside a Qt program: the one public header that includes Qt.
//
// A Qt program keeps its own main(), QApplication and event loop, and puts forms and controls
// of the class library into its own widgets:
//
//   QApplication app(argc, argv);
//   ximage3::TQtLibrary library;                        // after the QApplication
//   QMainWindow window;
//   auto* image = new ximage3::TXImage3(ximage3::Application);
//   window.setCentralWidget(ximage3::HostControl(*image, &window));
//   window.show();
//   return app.exec();                                  // drives the class library too
//
// Link XImage3::ximage3_qt (CMake) or ximage3-qt (pkg-config). Every other header of the
// package stays plain C++.
//
// Ownership: a control owns its widget, and deleting the control (or its owner, such as the
// application object when the TQtLibrary goes) takes the widget out of the program's widgets.
// A program's widget that is deleted first takes the control's widget with it: the control
// then lives on without one (what it is told to show is dropped) until its owner deletes it.
#pragma once

#include "platform/core/Api.h"
#include "platform/forms/TApplication.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

namespace ximage3 {

class TControl;
class TForm;

// The class library running under the program's QApplication and event loop, for as long as
// this object lives: it installs the Qt widget set, creates the global Application and takes
// the program's arguments (after Qt's own options) for ParamStr; its destructor deletes the
// Application, with every form and control it owns, and uninstalls the widget set.
//
// Under the program's loop, ProcessMessages, paced presentation, the busy time, modal dialogs
// and the error box work as under Application->Run(); QApplication::quit() ends the loop as
// the program expects (the Application is then Terminated), and the program's setting of
// quitOnLastWindowClosed is left alone. Application->Run() is not called: app.exec() runs.
//
// Raises EComponentError without a QApplication, or when the class library already runs in
// this program (a second TQtLibrary, or a widget set or Application made otherwise).
class XIMAGE3_API TQtLibrary {
public:
    TQtLibrary();
    ~TQtLibrary();
    TQtLibrary(const TQtLibrary&) = delete;
    TQtLibrary& operator=(const TQtLibrary&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Puts the form inside the program's widget `parent`, as the class library's CreateParented
// does with a foreign window: the form's window becomes a child widget that fills `parent` and
// follows its size, so that Left and Top are 0 and Width and Height those of `parent` (a
// SetBounds of the form's own is taken back). Its border style and icons no longer apply;
// Show, Hide and Close show and hide it inside `parent`, which is shown as the program shows
// it. Returns the form's widget. Raises EComponentError without the Qt widget set, for a form
// without a widget or for a null `parent`.
XIMAGE3_API QWidget* HostForm(TForm& form, QWidget* parent);

// Makes a control that has no parent control (a TXImage3 made with an owner alone) a child
// widget of `parent`, shown as the control's Visible says; from then on the control's bounds
// follow its widget's geometry, as the program or a layout sets it. Returns the widget, for a
// layout (layout->addWidget) or QMainWindow::setCentralWidget. Raises EComponentError without
// the Qt widget set, for a form (HostForm hosts those), a control inside another control, one
// without a widget, or a null `parent`.
XIMAGE3_API QWidget* HostControl(TControl& control, QWidget* parent);

// The widget that shows the control, for layouts and Qt's own calls; null once a widget of the
// program has taken it away (see above). Raises EComponentError without the Qt widget set.
XIMAGE3_API QWidget* WidgetOf(TControl& control);

// A slot for a Qt signal that runs `handler` as the class library runs its own event handlers:
// an exception that leaves it goes to Application->HandleException (the standard error box)
// instead of into Qt's event loop.
//
//   QObject::connect(action, &QAction::triggered, Dispatched([&] { Turn(); }));
//
// The signal's arguments are not passed on. Without an Application the handler runs plainly.
template <class Handler>
auto Dispatched(Handler handler) {
    return [handler = std::function<void()>(std::move(handler))]() {
        if (Application)
            Application->Dispatch(nullptr, handler);
        else
            handler();
    };
}

} // namespace ximage3
