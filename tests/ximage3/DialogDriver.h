// Drives the next modal file dialog headlessly: records what it shows, then either types
// a name and accepts, or cancels.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

struct SeenDialog {
    std::string title;
    std::string prefilled;
    QStringList filters;
};

class DialogDriver {
public:
    // nullopt: press Escape. Otherwise type the name and press Return.
    explicit DialogDriver(std::optional<std::string> answer) : answer_(std::move(answer)) {
        Poll();
    }
    const std::optional<SeenDialog>& seen() const { return seen_; }

private:
    void Poll() {
        QTimer::singleShot(10, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (++attempts_ < 500) Poll();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            seen_ = SeenDialog{dialog->windowTitle().toStdString(),
                               edit ? edit->text().toStdString() : std::string(),
                               dialog->nameFilters()};
            if (!answer_) {
                dialog->reject();
                return;
            }
            // Type as a user would: with the name box focused the dialog drops the
            // pre-filled selection and takes the typed name.
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) {
                dialog->reject(); // never hang: the test then sees no name taken
                return;
            }
            if (edit) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromStdString(*answer_));
            }
            QTest::keyClick(edit ? static_cast<QWidget*>(edit) : dialog, Qt::Key_Return);
        });
    }

    std::optional<std::string> answer_;
    std::optional<SeenDialog> seen_;
    int attempts_ = 0;
};
