// The program's entry point. The class library's main (library platform_main) creates the
// application object and calls WinMain, whose result is the exit code.
#pragma once

#include "platform/core/Api.h"

namespace ximage3 {

// What an instance handle points to, never defined.
struct InstanceHandleTag;
using HINSTANCE = InstanceHandleTag*; // an instance handle, always null here
using LPSTR = char*;                  // a NUL-terminated string

constexpr int SW_SHOWDEFAULT = 10; // the cmdShow that WinMain is given

} // namespace ximage3

// Defined by the program. The instance handles are null; cmdLine holds the arguments
// after the program name, separated by spaces.
// It stays in the global namespace, as a program's entry point does.
int WinMain(ximage3::HINSTANCE hInstance, ximage3::HINSTANCE hPrevInstance, ximage3::LPSTR cmdLine,
            int cmdShow);

// Defined by a program that answers some command lines with no window at all, such as --help
// and --version, which must work where there is no display: main() calls it, when the program
// defines it, with the command line before the toolkit starts. It returns the exit code of a
// command line it answered, or -1 for one that the program's WinMain is to run.
int AnswerCommandLine(int argc, char** argv) __attribute__((weak));

namespace ximage3 {

// A program's WinMain, as RunWinMain takes it.
using TWinMain = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// The class library's main(): starts the toolkit (a program without a display is told so and
// ends with 1), installs the Qt widget set, creates the application object, calls winMain and
// destroys the application object after it. Defined with the Qt widget set (platform_qt); the
// main() of platform_main passes the program's WinMain to it.
XIMAGE3_API int RunWinMain(int argc, char** argv, TWinMain winMain);

} // namespace ximage3
