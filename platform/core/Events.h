// Event types of the class library's components.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ximage3 {

class TObject;

// A handler that takes the object raising the event: OnClick, OnCreate.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A handler of files dropped on a window: their full paths, in the order of the drop.
using TDropFilesEvent =
    std::function<void(TObject* Sender, const std::vector<std::string>& FileNames)>;

// The modifier keys held with a key or a wheel event, as bits.
using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1; // a Shift key
constexpr TShiftState ssAlt = 2;   // an Alt key
constexpr TShiftState ssCtrl = 4;  // a Ctrl key

// A key pressed that no control took: its virtual key code (VK_ESCAPE, 'O': see FormTypes.h)
// and the modifiers held. A handler that sets Key to 0 has taken the key.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

// The mouse wheel turned over a window and no control took it: WheelDelta in 120ths of a notch,
// positive away from the user; X and Y where the pointer is, in the window's client area. A
// handler that sets Handled has taken it.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            int X, int Y, bool& Handled)>;

// The mouse button pressed or released.
enum TMouseButton : std::uint8_t {
    mbLeft,   // the primary button
    mbRight,  // the secondary button
    mbMiddle, // the wheel pressed
};

// A mouse button pressed or released over a window where no control took it: X and Y where the
// pointer is, in the window's client area.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
// The mouse moved over a window while a button pressed there is held: X and Y as above.
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

} // namespace ximage3
