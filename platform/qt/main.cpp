// The program entry: the toolkit's application, the widget set over it, the class library's
// application object, then the program's WinMain.
#include "platform/TApplication.h"
#include "platform/WinMain.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool DisplayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "%s: no display available (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n",
                     argc > 0 ? argv[0] : "program");
        return 1;
    }
    QApplication app(argc, argv);
    QtWidgetSet widgets;
    SetWidgetSet(&widgets);
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    Application = new TApplication(nullptr);
    int result = WinMain(nullptr, nullptr, cmdLine.data(), SW_SHOWDEFAULT);
    // The forms and their components go with the application object.
    delete Application;
    Application = nullptr;
    SetWidgetSet(nullptr);
    return result;
}
