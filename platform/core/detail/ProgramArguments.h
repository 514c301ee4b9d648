// Where ParamStr's arguments come from: the program's entry (platform/qt/RunWinMain.cpp) and
// the tests that play one. Private to the class library.
#pragma once

#include <string>
#include <vector>

namespace ximage3 {

// The program's path and its arguments, as ParamStr gives them.
void SetProgramArguments(std::vector<std::string> arguments);

} // namespace ximage3
