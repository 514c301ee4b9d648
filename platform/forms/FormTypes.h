// What a form's window is: where it first goes, its frame and the boxes of its title bar.
#pragma once

#include <cstdint>

namespace ximage3 {

// Where a form's window goes when it is first shown.
enum TPosition {
    poDesigned,      // at the form's Left and Top
    poDefault,       // as poDesigned: no place of its own
    poDesktopCenter, // centred on the whole desktop
    poScreenCenter   // centred on the primary screen
};
// The frame of a form's window.
enum TFormBorderStyle {
    bsNone,     // no frame and no title bar
    bsSingle,   // a frame of fixed size
    bsSizeable, // a frame the user may resize
    bsDialog    // a frame of fixed size without minimize and maximize boxes
};
// A box of the title bar, one bit of TBorderIcons.
enum TBorderIcon : std::uint8_t {
    biSystemMenu = 1, // the window menu and close box; without it, no box at all
    biMinimize = 2,   // the minimize box
    biMaximize = 4,   // the maximize box
    biHelp = 8        // the context help box
};
using TBorderIcons = std::uint8_t; // a set of TBorderIcon bits

} // namespace ximage3
