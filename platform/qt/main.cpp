// The program entry of platform_main, a static library even beside the shared ones: it hands
// the program's own WinMain to the class library.
#include "platform/forms/WinMain.h"

int main(int argc, char** argv) {
    return RunWinMain(argc, argv, WinMain);
}
