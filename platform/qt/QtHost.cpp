// The class library inside a Qt program: the program's QApplication and loop, its widgets as
// the parents of forms and controls.
#include "platform/qt/QtHost.h"

#include "platform/core/Exception.h"
#include "platform/core/ParamStr.h"
#include "platform/core/detail/ProgramArguments.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <string>
#include <vector>

namespace ximage3 {

namespace {

// What a user of the class library calls the control in a message: its name, or its class.
std::string Described(const TControl& control) {
    return control.Name().empty() ? control.ClassName() : control.Name();
}

// The handles of another widget set are no Qt widgets: nothing here may be asked of them.
void RequireQtWidgetSet() {
    if (!dynamic_cast<QtWidgetSet*>(WidgetSet()))
        throw EComponentError(
            "The Qt widget set is not installed: make a TQtLibrary after the QApplication");
}

QWidget* RequireWidget(TControl& control, QWidget* parent) {
    RequireQtWidgetSet();
    if (!parent) throw EComponentError("No widget given to host " + Described(control) + " in");
    QWidget* widget = WidgetOf(control.Handle());
    if (!widget) throw EComponentError(Described(control) + " has no widget to host");
    return widget;
}

// Keeps a hosted control's bounds on its widget's geometry, however the program or a layout
// sets it. A child of the widget: it goes with it.
class GeometryFollower final : public QObject {
public:
    static constexpr const char* Name = "ximage3-geometry-follower";

    GeometryFollower(TControl& control, QWidget& widget) : QObject(&widget), control_(control) {
        setObjectName(QString::fromLatin1(Name));
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            const auto* w = static_cast<QWidget*>(watched);
            control_.WidgetMoved(w->x(), w->y(), w->width(), w->height());
        }
        return false;
    }

private:
    TControl& control_;
};

} // namespace

struct TQtLibrary::State {
    QtWidgetSet widgets{QtWidgetSet::LoopOwner::Program};
    TApplication* application = nullptr;
};

TQtLibrary::TQtLibrary() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EComponentError("TQtLibrary needs the program's QApplication: make that first");
    if (WidgetSet() || Application)
        throw EComponentError("The class library already runs in this program: one TQtLibrary "
                              "at a time, and none beside RunWinMain");
    state_ = std::make_unique<State>();
    SetWidgetSet(&state_->widgets);
    // The QApplication has taken Qt's own options out of the command line already.
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    SetProgramArguments(std::move(arguments));
    try {
        state_->application = new TApplication(nullptr);
    } catch (...) {
        SetWidgetSet(nullptr);
        throw;
    }
    Application = state_->application;
}

TQtLibrary::~TQtLibrary() {
    // The forms and controls go with the application object, their widgets with them. One the
    // program deleted itself has already set Application to null.
    if (Application == state_->application) delete Application;
    if (WidgetSet() == &state_->widgets) SetWidgetSet(nullptr);
}

QWidget* HostForm(TForm& form, QWidget* parent) {
    QWidget* widget = RequireWidget(form, parent);
    HostFormWidget(form.Handle(), parent);
    return widget;
}

QWidget* HostControl(TControl& control, QWidget* parent) {
    if (dynamic_cast<TForm*>(&control))
        throw EComponentError(Described(control) + " is a form: HostForm hosts forms");
    if (control.Parent())
        throw EComponentError(Described(control) + " is inside " + Described(*control.Parent()) +
                              ": only a control without a parent control can be hosted");
    QWidget* widget = RequireWidget(control, parent);
    widget->setParent(parent);
    if (!widget->findChild<QObject*>(QString::fromLatin1(GeometryFollower::Name),
                                     Qt::FindDirectChildrenOnly))
        new GeometryFollower(control, *widget);
    widget->setVisible(control.Visible());
    return widget;
}

QWidget* WidgetOf(TControl& control) {
    RequireQtWidgetSet();
    return WidgetOf(control.Handle());
}

} // namespace ximage3
