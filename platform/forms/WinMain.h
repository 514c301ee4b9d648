// The program's entry point. The class library's main (library platform_main) creates the
// application object and calls WinMain, whose result is the exit code.
#pragma once

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using LPSTR = char*;

constexpr int SW_SHOWDEFAULT = 10;

// Defined by the program. The instance handles are null; cmdLine holds the arguments
// after the program name, separated by spaces.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR cmdLine, int cmdShow);
