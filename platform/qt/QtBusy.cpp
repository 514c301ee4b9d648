// The Qt widget set: the application's busy time. A filter on the application throws away the
// user's input while the program works, so that a key pressed during a long load is not run
// when the load is over; the busy cursor is the application's override cursor.
#include "platform/forms/detail/TWSBusy.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ximage3 {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A box or dialog shown during the work (an error box, say) is the user's to answer.
bool ForTheModalWindow(QObject* target) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    if (auto* window = qobject_cast<QWindow*>(target)) return window == modal->windowHandle();
    auto* widget = qobject_cast<QWidget*>(target);
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

// Esc, and the input of the widget that stops the work, go through.
bool ForStopping(QObject* target, QEvent* event, const QWidget* atHand) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    auto* widget = qobject_cast<QWidget*>(target);
    return atHand && widget && (widget == atHand || atHand->isAncestorOf(widget));
}

class InputDropper final : public QObject {
public:
    QPointer<QWidget> atHand;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        return IsUserInput(event->type()) && !ForTheModalWindow(target) &&
               !ForStopping(target, event, atHand);
    }
};

class QtBusyPiece final : public TWSBusy {
public:
    void BeginBusy(TControlHandle* atHand) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        dropper_.atHand = WidgetOf(atHand);
        app->installEventFilter(&dropper_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    void EndBusy() override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // What the window system delivered during the work is read now, and dropped.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        app->removeEventFilter(&dropper_);
        QApplication::restoreOverrideCursor();
    }

private:
    InputDropper dropper_;
};

} // namespace

std::unique_ptr<TWSBusy> MakeBusyPiece() {
    return std::make_unique<QtBusyPiece>();
}

} // namespace ximage3
