/*
 * Turns system colours, which are negative because their top bit is set, into fixed RGB values
 * chosen by the low byte.
 */
#include "platform/graphics/GraphicsTypes.h"

namespace ximage3 {

TColor ColorToRGB(TColor color) {
    if (color >= 0) return color;
    switch (color & 0xFF) {
    case 0x05:
        return clWhite; // clWindow
    case 0x08:
        return clBlack; // clWindowText
    case 0x0F:
        return RGB(240, 240, 240); // clBtnFace
    default:
        return RGB(192, 192, 192);
    }
}

} // namespace ximage3
