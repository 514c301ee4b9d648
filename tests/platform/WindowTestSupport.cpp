/*
 * Lets window tests work with Qt windows and modal dialogs, whose own event loops block the code
 * that opens them. A polling timer is started before the dialog opens and fires inside that loop;
 * the file dialog driver gives it a callback that reads, fills in and closes the dialog. The
 * fixture gives each test its own global application object, and the scratch folder changes the
 * current directory of the whole process while it lives.
 */
#include "WindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <unistd.h>

void WindowTest::SetUp() {
    Application = new TApplication(nullptr);
}

void WindowTest::TearDown() {
    delete Application;
    Application = nullptr;
    // Handles events still pending now, with the application object gone, so they do not run in
    // the middle of the next test.
    QCoreApplication::processEvents();
}

ScratchFolder::ScratchFolder(const std::string& prefix)
    : previous_(std::filesystem::current_path()) {
    // Prefix "open", process 123 and test "Saves" give "open-123-Saves". The name comes from the
    // running test, so this can be made only while one runs.
    dir_ = std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Steps out of the folder before removing it. The error_code overloads keep a failure here
    // from throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(dir_, ignored);
}

void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs) {
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (!deadline->hasExpired()) return;
            ADD_FAILURE() << "no modal widget appeared";
            timer->deleteLater();
            timer->stop();
            return;
        }
        // Stopped before the action, which may spin the event loop itself: a further tick would
        // run it a second time. Deletion is deferred because this code runs inside the timer's own
        // signal.
        timer->stop();
        timer->deleteLater();
        action(modal);
        // The action may have closed or destroyed the widget, so the pointer is compared with the
        // active one before it is used.
        if (QApplication::activeModalWidget() == modal && modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    timer->start();
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

::testing::AssertionResult ShowAndActivate(QWidget* window) {
    window->show();
    window->activateWindow();
    const auto size = [window] {
        return std::to_string(window->width()) + " x " + std::to_string(window->height());
    };
    // Empty means that either side is zero or less, so 200 x 0 fails here too.
    if (window->size().isEmpty())
        return ::testing::AssertionFailure()
               << "the window is " << size()
               << " and will never be exposed: give a form made in code a client size";
    if (!QTest::qWaitForWindowExposed(window))
        return ::testing::AssertionFailure()
               << "the window (" << size() << ") was not exposed within the wait";
    if (!QTest::qWaitForWindowActive(window))
        return ::testing::AssertionFailure()
               << "the window (" << size() << ") was exposed but never became active";
    return ::testing::AssertionSuccess();
}

DialogDriver::DialogDriver(std::optional<std::string> answer, std::string filter) {
    // The callback shares ownership of the result, so it can still write there if the driver is
    // destroyed before the dialog appears.
    WhenModal([seen = seen_, answer = std::move(answer),
               filter = QString::fromStdString(filter)](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the modal widget is no file dialog";
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        *seen =
            SeenDialog{dialog->windowTitle().toStdString(),
                       edit ? edit->text().toStdString() : std::string(), dialog->nameFilters()};
        // Only nullopt cancels; an empty string is an answer that types nothing and still presses
        // Return.
        if (!answer) {
            dialog->reject();
            return;
        }
        // Type as a user would: with the name box focused the dialog drops the pre-filled
        // selection and takes the typed name.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) {
            ADD_FAILURE() << "the file dialog did not become active";
            return; // WhenModal rejects it
        }
        if (!filter.isEmpty()) {
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            const int index = types ? types->findText(filter, Qt::MatchStartsWith) : -1;
            if (index < 0) {
                ADD_FAILURE() << "no file type " << filter.toStdString();
                return; // WhenModal rejects it
            }
            // With the arrow keys, as a user steps through the closed list.
            while (types->currentIndex() < index) QTest::keyClick(types, Qt::Key_Down);
            while (types->currentIndex() > index) QTest::keyClick(types, Qt::Key_Up);
        }
        if (edit) {
            edit->setFocus();
            // Selected so that the first typed character replaces the pre-filled name instead of
            // adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(*answer));
        }
        QTest::keyClick(edit ? static_cast<QWidget*>(edit) : dialog, Qt::Key_Return);
    });
}
