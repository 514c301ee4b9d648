// The showcase's command line: --help and --version for a terminal, a picture to open, and the
// program's WinMain.
#include "PictureErrors.h"
#include "ShowcaseSupport.h"
#include "TShowcaseForm.h"
#include "platform/core/ParamStr.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/WinMain.h"
#include "platform/imaging/PictureFormats.h"

#include <cstdio>

namespace {

constexpr const char* Usage = "Usage: showcase [--help | --version] [--] [PICTURE]\n";

} // namespace

std::string TShowcaseForm::HelpText() {
    return std::string(Usage) +
           "Turns a picture of your own to any angle with the TXImage3 image control.\n"
           "PICTURE is a file of a format this program reads (" +
           RegisteredFormatNames() +
           "); without one, plim256b.bmp from the current directory is opened when it is "
           "there.\n\n"
           "  --         what follows is the picture's name, even if it begins with -\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

std::string TShowcaseForm::VersionText() {
    return "showcase " XIMAGE3_VERSION "\n";
}

namespace {

// --help and --version, answered for a terminal: no window, no display needed. -1 for any
// other command line.
int AnswerOption(const std::string& option) {
    if (option != "--help" && option != "--version") return -1;
    RegisterPictureFormats();
    const std::string text =
        option == "--help" ? TShowcaseForm::HelpText() : TShowcaseForm::VersionText();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// "-" alone is a file's name, as it is to other programs.
bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// A command line the program does not take: said on the terminal with the usage, exit code 2.
int Refuse(const std::string& what) {
    const std::string text = "showcase: " + what + "\n" + Usage;
    std::fputs(text.c_str(), stderr);
    return 2;
}

} // namespace

int AnswerCommandLine(int argc, char** argv) {
    return argc >= 2 && argv[1] ? AnswerOption(argv[1]) : -1;
}

std::optional<std::string> TShowcaseForm::NamedPicture() {
    bool options = true;
    for (int i = 1; i <= ParamCount(); ++i) {
        const std::string argument = ParamStr(i);
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (!options || !IsOption(argument)) return argument;
    }
    return std::nullopt;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // What the toolkit left of the command line, checked before any window (and answered also
    // when main() had no chance to: a test calls WinMain).
    bool options = true;
    int pictures = 0;
    for (int i = 1; i <= ParamCount(); ++i) {
        const std::string argument = ParamStr(i);
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && IsOption(argument)) {
            const int answered = AnswerOption(argument);
            if (answered >= 0) return answered;
            return Refuse("unknown option " + argument);
        }
        if (++pictures > 1) return Refuse("unexpected argument " + argument);
    }
    try {
        Application->Initialize();
        Application->CreateForm(ShowcaseForm);
        // The window first, then the picture, its progress in the window.
        if (TShowcaseForm::NamedPicture()) {
            ShowcaseForm->Show();
            ShowcaseForm->OpenNamedPicture();
        }
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
