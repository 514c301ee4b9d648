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

std::string TShowcaseForm::HelpText() {
    return "Usage: showcase [PICTURE]\n"
           "Turns a picture of your own to any angle with the TXImage3 image control.\n"
           "PICTURE is a file of a format this program reads (" +
           RegisteredFormatNames() +
           "); without one, plim256b.bmp from the current directory is opened when it is "
           "there.\n\n"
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

} // namespace

int AnswerCommandLine(int argc, char** argv) {
    return argc >= 2 && argv[1] ? AnswerOption(argv[1]) : -1;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Answered before any window, also when main() had no chance to (a test calls WinMain).
    if (ParamCount() >= 1) {
        const int answered = AnswerOption(ParamStr(1));
        if (answered >= 0) return answered;
    }
    try {
        Application->Initialize();
        Application->CreateForm(ShowcaseForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
