// The program's start: the toolkit's application, the widget set over it, the class library's
// application object, then the program's WinMain. main() (platform_main) only calls it, so that
// a program linked with the shared library finds all of this there.
#include "platform/core/detail/ProgramArguments.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/WinMain.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ximage3 {

namespace {

const char* programName = "program";

// A platform or display named in the environment, or a platform given to the toolkit on
// the command line (-platform NAME).
bool DisplayNamed(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-platform" || std::string(argv[i]) == "--platform")
            return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void SayNoDisplay() {
    std::fprintf(stderr, "%s: no display available (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n",
                 programName);
}

QtMessageHandler toolkitHandler = nullptr;

// While the toolkit starts, a fatal message means that no platform could be set up: the
// display named cannot be reached (or its plugin not loaded). The toolkit would abort; the
// program ends as it does without a display. Its warnings, which say why, still go out.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        SayNoDisplay();
        std::fflush(stdout);
        std::fflush(stderr);
        // At once: the toolkit is half set up and nothing of the program has started.
        std::_Exit(1);
    }
    if (toolkitHandler) {
        toolkitHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

} // namespace

int RunWinMain(int argc, char** argv, TWinMain winMain) {
    if (argc > 0 && argv[0] && *argv[0]) programName = argv[0];
    if (!DisplayNamed(argc, argv)) {
        SayNoDisplay();
        return 1;
    }
    toolkitHandler = qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkitHandler);
    QtWidgetSet widgets;
    SetWidgetSet(&widgets);
    // The toolkit has taken its own options out of argv.
    SetProgramArguments(std::vector<std::string>(argv, argv + argc));
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    Application = new TApplication(nullptr);
    int result = winMain(nullptr, nullptr, cmdLine.data(), SW_SHOWDEFAULT);
    // The forms and their components go with the application object.
    delete Application;
    Application = nullptr;
    SetWidgetSet(nullptr);
    return result;
}

} // namespace ximage3
