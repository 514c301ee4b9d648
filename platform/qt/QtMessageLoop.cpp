// The Qt widget set: the message loop and paced presentation, the program's name, the error
// box.
#include "platform/forms/TApplication.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/FramePacer.h"
#include "platform/qt/QtWidgetSet.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

namespace ximage3 {

namespace {

// Turns a quit request of the toolkit into Terminate. Under the class library's loop the
// request goes no further; under the program's it also ends the program's loop.
class QuitWatcher : public QObject {
public:
    // `app` is held by reference, so the watcher must not outlive it; Detach destroys the watcher
    // with the rest of that application's entry.
    QuitWatcher(TApplication& app, bool passOn) : app_(app), passOn_(passOn) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of other objects too, so the receiver
        // is compared as well as the type.
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            app_.Terminate();
            // True stops the event before the application object handles it, so Qt's own loop does
            // not end; false lets it through.
            return !passOn_;
        }
        return false;
    }

private:
    TApplication& app_;
    bool passOn_;
};

} // namespace

// What is kept for one TApplication between Attach and Detach. The watcher stays null when there
// was no QCoreApplication at Attach.
struct QtWidgetSet::Attached {
    std::unique_ptr<QuitWatcher> watcher;
    FramePacer pacer;
};

QtWidgetSet::QtWidgetSet(LoopOwner owner) : loopOwner_(owner) {
    AddControlPieces(*this);
    AddFormPieces(*this);
    AddDialogPieces(*this);
}
QtWidgetSet::~QtWidgetSet() = default;

// Null for an application that was not attached or is detached again; the callers then skip
// pacing.
QtWidgetSet::Attached* QtWidgetSet::Find(TApplication& app) {
    auto it = attached_.find(&app);
    return it == attached_.end() ? nullptr : it->second.get();
}

void QtWidgetSet::Attach(TApplication& app) {
    auto attached = std::make_unique<Attached>();
    if (QCoreApplication* qapp = QCoreApplication::instance()) {
        attached->watcher = std::make_unique<QuitWatcher>(app, loopOwner_ == LoopOwner::Program);
        qapp->installEventFilter(attached->watcher.get());
    }
    attached_[&app] = std::move(attached);
    // The program's own choice for its last window must stay, so only the class library's loop
    // gets to the setting below.
    if (loopOwner_ == LoopOwner::Program) return;
    // Closing the last window ends nothing by itself: closing the main form does.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
}

void QtWidgetSet::Detach(TApplication& app) {
    auto it = attached_.find(&app);
    if (it == attached_.end()) return;
    // The filter comes off before the erase destroys the watcher. When the QCoreApplication has
    // already gone, there is nothing to take it off.
    if (QCoreApplication* qapp = QCoreApplication::instance(); qapp && it->second->watcher)
        qapp->removeEventFilter(it->second->watcher.get());
    attached_.erase(it);
}

void QtWidgetSet::SetPacedPresentation(TApplication& app, bool paced) {
    if (Attached* a = Find(app)) a->pacer.SetPaced(paced);
}

void QtWidgetSet::SetRefreshRate(TApplication& app, double hz) {
    if (Attached* a = Find(app)) a->pacer.SetRefreshRate(hz);
}

// With an attached application the pacer decides when the image is repainted; without one the
// widget is asked to update at once, so the new picture still appears.
void QtWidgetSet::PictureChanged(TApplication& app, TControlHandle* image) {
    if (Attached* a = Find(app))
        a->pacer.PictureChanged(WidgetOf(image));
    else if (QWidget* w = WidgetOf(image))
        w->update();
}

bool QtWidgetSet::PresentationWaiting(TApplication& app) {
    Attached* a = Find(app);
    return a && a->pacer.Waiting();
}

std::string QtWidgetSet::ProgramName() {
    if (!QCoreApplication::instance()) return {};
    // Only the last suffix is dropped: a file named viewer.1.exe gives "viewer.1".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

bool QtWidgetSet::DispatchPending() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Handles what is queued without waiting, and returns true only if something was handled. A
    // thread without a dispatcher gets false.
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void QtWidgetSet::WaitAndDispatch() {
    // Unlike DispatchPending, this blocks while nothing is queued, until an event arrives or the
    // dispatcher is woken.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    else
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtWidgetSet::WakeUp() {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

bool QtWidgetSet::SetApplicationIcon(const std::string& name) {
    const QString file = QString::fromStdString(name);
    // The icon theme is asked first. The fallback looks beside the program's directory: for a
    // program in /opt/demo/bin, the name "viewer" and a directory 48x48, it tries
    // /opt/demo/bin/../share/icons/hicolor/48x48/apps/viewer.png.
    QIcon icon = QIcon::fromTheme(file);
    if (icon.isNull()) {
        const QDir sizes(QCoreApplication::applicationDirPath() + "/../share/icons/hicolor");
        for (const QString& size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = sizes.filePath(size + "/apps/" + file + ".png");
            // Every size found goes into the same icon, from which Qt picks the fitting one. If no
            // directory has the file, the icon stays null and the window icon is left as it was.
            if (QFileInfo::exists(path)) icon.addFile(path);
        }
    }
    if (icon.isNull()) return false;
    QApplication::setWindowIcon(icon);
    return true;
}

void QtWidgetSet::ShowErrorBox(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Runs a nested event loop and returns only once the box is closed, so events of other objects
    // are still handled meanwhile.
    box.exec();
}

} // namespace ximage3
