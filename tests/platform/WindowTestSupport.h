// Test helpers that reach into the toolkit behind the class library.
#pragma once

#include "platform/controls/TControl.h"
#include "platform/forms/TApplication.h"
#include "platform/qt/ControlHandle.h"

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace ximage3;

// Counts the paint events a widget receives, from construction on.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A fresh application object for each test, as the program entry makes one.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A folder of the running test's own (named after the prefix, the process and the test), the
// current directory from construction until destruction, when it is removed.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// Runs action on the next modal widget that appears (polled from a timer), within
// timeoutMs. If none appears in time the test fails and nothing is run. A widget still
// open after action is rejected, so a failing test does not hang.
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 5000);

// Spins the event loop until done() holds or timeoutMs passes; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000);

// Shows the form's window and waits until it is exposed and active. A failure names the wait
// that ran out and the window's size: a form made in code without a client size is 0 x 0, never
// exposed, and that is said at once instead of after the wait.
::testing::AssertionResult ShowAndActivate(QWidget* window);

// What a file dialog showed.
struct SeenDialog {
    std::string title;
    std::string prefilled;
    QStringList filters;
};

// Drives the next modal file dialog headlessly through WhenModal (so that a dialog that never
// comes, or another kind of box, fails the test): records what it shows, then either types
// the name and presses Return, or (nullopt) cancels. A filter named (the start of its
// description) is chosen first, as the user picks it from the list of file types.
class DialogDriver {
public:
    explicit DialogDriver(std::optional<std::string> answer, std::string filter = {});
    const std::optional<SeenDialog>& seen() const { return *seen_; }

private:
    std::shared_ptr<std::optional<SeenDialog>> seen_ =
        std::make_shared<std::optional<SeenDialog>>();
};
