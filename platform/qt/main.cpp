// The program entry of platform_main, a static library even beside the shared ones: it lets
// the program answer a command line that needs no window, else hands the program's own WinMain
// to the class library.
#include "platform/forms/WinMain.h"

int main(int argc, char** argv) {
    if (AnswerCommandLine) {
        const int answered = AnswerCommandLine(argc, argv);
        if (answered >= 0) return answered;
    }
    return ximage3::RunWinMain(argc, argv, WinMain);
}
