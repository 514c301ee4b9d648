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

// Virtual key codes of the keys a form hears (TForm::OnKeyDown) beside letters and digits,
// which are their capital ASCII codes ('O', '0').
enum TVirtualKey : std::uint16_t {
    VK_BACK = 0x08,      // Backspace
    VK_TAB = 0x09,       // Tab
    VK_RETURN = 0x0D,    // Return and Enter
    VK_ESCAPE = 0x1B,    // Esc
    VK_SPACE = 0x20,     // the space bar
    VK_PRIOR = 0x21,     // Page Up
    VK_NEXT = 0x22,      // Page Down
    VK_END = 0x23,       // End
    VK_HOME = 0x24,      // Home
    VK_LEFT = 0x25,      // the left arrow
    VK_UP = 0x26,        // the up arrow
    VK_RIGHT = 0x27,     // the right arrow
    VK_DOWN = 0x28,      // the down arrow
    VK_ADD = 0x6B,       // + on the keypad
    VK_SUBTRACT = 0x6D,  // - on the keypad
    VK_F1 = 0x70,        // VK_F1 + n - 1 is Fn, up to F24
    VK_F11 = 0x7A,       // F11
    VK_OEM_PLUS = 0xBB,  // the key of = and +
    VK_OEM_MINUS = 0xBD, // the key of - and _
};

} // namespace ximage3
