#include "WindowTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>

void WindowTest::SetUp() {
    Application = new TApplication(nullptr);
}

void WindowTest::TearDown() {
    delete Application;
    Application = nullptr;
    QCoreApplication::processEvents();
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
        timer->stop();
        timer->deleteLater();
        action(modal);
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

bool ShowAndActivate(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}
