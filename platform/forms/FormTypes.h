// What a form's window is: where it first goes, its frame and the boxes of its title bar.
#pragma once

#include <cstdint>

enum TPosition { poDesigned, poDefault, poDesktopCenter, poScreenCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t; // a set of TBorderIcon bits
