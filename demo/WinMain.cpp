#include "platform/forms/WinMain.h"

#include "demo/TForm1.h"
#include "platform/core/ParamStr.h"
#include "platform/forms/TApplication.h"

#include <cstdio>
#include <string>

using namespace ximage3;

namespace {

constexpr const char* kUsage = "Usage: rotation-demo [--help | --version]\n";

int Print(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    return std::fflush(stream) == 0 ? 0 : 1;
}

// --help and --version, answered for a terminal: no window, no display needed. -1 for any
// other argument.
int AnswerOption(const std::string& option) {
    if (option == "--help")
        return Print(stdout, std::string(kUsage) +
                                 "Turns the 256-colour picture plim256b.bmp of the current "
                                 "directory a full turn with the\nTXImage3 image control.\n\n"
                                 "  --help     show this text and exit\n"
                                 "  --version  show the version and exit\n");
    if (option == "--version") return Print(stdout, "rotation-demo " XIMAGE3_VERSION "\n");
    return -1;
}

} // namespace

int AnswerCommandLine(int argc, char** argv) {
    return argc >= 2 && argv[1] ? AnswerOption(argv[1]) : -1;
}

int WinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPSTR /*cmdLine*/,
            int /*cmdShow*/) {
    // The toolkit has taken its own options (-platform, -style, ...): what is left is ours, and
    // the demo takes no argument but those two. Anything else is refused before any window, as
    // a command-line tool refuses what it does not know, rather than silently ignored.
    if (ParamCount() >= 1) {
        const std::string argument = ParamStr(1);
        const int answered = AnswerOption(argument);
        if (answered >= 0) return answered;
        Print(stderr, "rotation-demo: " +
                          std::string(argument.starts_with("-") ? "unknown option "
                                                                : "unexpected argument ") +
                          argument + "\n" + kUsage);
        return 2;
    }
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
