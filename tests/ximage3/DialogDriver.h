// Drives the next modal file dialog headlessly: records what it shows, then either types
// a name and accepts, or cancels.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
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
            if (edit) edit->setText(QString::fromStdString(*answer_));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(edit ? static_cast<QWidget*>(edit) : dialog, &press);
        });
    }

    std::optional<std::string> answer_;
    std::optional<SeenDialog> seen_;
    int attempts_ = 0;
};
