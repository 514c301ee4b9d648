// The Qt widget set: the message loop, the program's name and the error box.
#include "platform/TApplication.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Turns a quit request of the toolkit into Terminate.
class QuitWatcher : public QObject {
public:
    explicit QuitWatcher(TApplication& app) : app_(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            app_.Terminate();
            return true;
        }
        return false;
    }

private:
    TApplication& app_;
};

} // namespace

void QtWidgetSet::Attach(TApplication& app) {
    if (QCoreApplication* qapp = QCoreApplication::instance()) {
        auto watcher = std::make_unique<QuitWatcher>(app);
        qapp->installEventFilter(watcher.get());
        watchers_[&app] = std::move(watcher);
    }
    // Closing the last window ends nothing by itself: closing the main form does.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
}

void QtWidgetSet::Detach(TApplication& app) {
    auto it = watchers_.find(&app);
    if (it == watchers_.end()) return;
    if (QCoreApplication* qapp = QCoreApplication::instance())
        qapp->removeEventFilter(it->second.get());
    watchers_.erase(it);
}

std::string QtWidgetSet::ProgramName() {
    if (!QCoreApplication::instance()) return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

bool QtWidgetSet::DispatchPending() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void QtWidgetSet::WaitAndDispatch() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    else
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtWidgetSet::WakeUp() {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

void QtWidgetSet::ShowErrorBox(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
