/*
 * Runs the program's event loop over Qt's dispatcher until a flag ends it. Forms report in when
 * built and destroyed, and the first to report becomes the main form, which Run shows before it
 * loops. Terminate sets the flag and wakes the dispatcher; closing the main form and Qt's own quit
 * request both come down to that call. ProcessMessages lets long-running code dispatch events, and
 * holds it back while a changed picture waits for its refresh.
 */
#include "platform/TApplication.h"

#include "platform/TForm.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/FramePacer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <filesystem>
#include <system_error>

TApplication* Application = nullptr;
void (*InitProc)() = nullptr;

// Adds a full stop when the last byte lies above '.', as letters and digits do: "Disk full"
// becomes "Disk full.", while "Stop!" stays. The unsigned cast puts UTF-8 bytes from 0x80 up above
// it too.
std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

// Turns a quit request of the toolkit into Terminate.
class QuitWatcher : public QObject {
public:
    explicit QuitWatcher(TApplication* app) : app_(app) {}

protected:
    // A filter on the application object sees events of other objects too, hence the check of
    // watched. Returning true keeps the event from Qt, which would otherwise act on the quit
    // itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            app_->Terminate();
            return true;
        }
        return false;
    }

private:
    TApplication* app_;
};

struct TApplication::Impl {
    std::unique_ptr<QuitWatcher> watcher;
    FramePacer pacer;
};

namespace {

std::string ExecutableTitle() {
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.stem().string();
}

void WakeUp() {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

} // namespace

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), impl_(std::make_unique<Impl>()), title_(ExecutableTitle()) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        impl_->watcher = std::make_unique<QuitWatcher>(this);
        app->installEventFilter(impl_->watcher.get());
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    // The forms go first, while the application object is still whole.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    if (impl_->watcher && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(impl_->watcher.get());
    // Cleared last because the forms deleted above still call Application->FormDestroyed from
    // their destructors.
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (InitProc) InitProc();
}

void TApplication::FormConstructed(TForm* form) {
    form->AfterConstruction();
    // The window exists from the constructor on; give it its native side now.
    if (QWidget* w = WidgetOf(form)) w->winId();
    // Set after AfterConstruction, so MainForm() does not yet name the first form while its
    // OnCreate runs there.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // The flag is not reset here, so after a Terminate that came before Run the loop ends at once,
    // though the main form has been shown.
    while (!terminated_) {
        if (dispatcher) {
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

void TApplication::ProcessMessages() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // processEvents returns true as long as it dispatched something, so this empties the queue
    // without sleeping.
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
    // A changed picture waits for its refresh: the pacer's timer ends the wait, and whatever
    // arrives meanwhile (clicks, a close, other repaints) is dispatched as usual.
    while (impl_->pacer.Waiting()) {
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        while (dispatcher->processEvents(QEventLoop::AllEvents)) {
        }
    }
    // A wake-up from Terminate may have been used up here: the loop in Run must still see
    // the flag without waiting for another event.
    if (terminated_) WakeUp();
}

bool TApplication::PacedPresentation() const {
    return impl_->pacer.Paced();
}

void TApplication::SetPacedPresentation(bool paced) {
    impl_->pacer.SetPaced(paced);
}

double TApplication::RefreshRate() const {
    return impl_->pacer.RefreshRate();
}

void TApplication::SetRefreshRate(double hz) {
    impl_->pacer.SetRefreshRate(hz);
}

void TApplication::PictureChanged(TControl* image) {
    impl_->pacer.PictureChanged(WidgetOf(image));
}

void TApplication::Terminate() {
    // Set before the wake-up, so that Run finds it once its wait returns.
    terminated_ = true;
    WakeUp();
}

void TApplication::ShowException(const Exception& E) {
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(ErrorBoxText(E.Message)),
                    QMessageBox::Ok, parent);
    box.exec();
}

// Must be called from within a catch block: it rethrows the exception in flight to learn its type,
// and returns at once when there is none. OnException, when set, replaces the message box.
void TApplication::HandleException(TObject* Sender) {
    if (!std::current_exception()) return;
    auto report = [&](const Exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    };
    try {
        throw;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception("Unknown exception"));
    }
}
