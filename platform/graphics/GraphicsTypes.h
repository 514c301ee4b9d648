// Value types shared by the graphics classes.
#pragma once

#include "platform/core/Api.h"

#include <cstdint>

namespace ximage3 {

// 0x00BBGGRR; values with the top bit set name system colours.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;                             // black
constexpr TColor clWhite = 0xFFFFFF;                             // white
constexpr TColor clRed = 0x0000FF;                               // pure red
constexpr TColor clLime = 0x00FF00;                              // pure green
constexpr TColor clBlue = 0xFF0000;                              // pure blue
constexpr TColor clNone = 0x1FFFFFFF;                            // no colour
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);    // system; RGB(240, 240, 240)
constexpr TColor clWindowText = static_cast<TColor>(0x80000008); // system; clBlack
constexpr TColor clWindow = static_cast<TColor>(0x80000005);     // system; clWhite

// Resolves a system colour to its RGB value; other colours are returned unchanged.
XIMAGE3_API TColor ColorToRGB(TColor color);

// The colour of red r, green g and blue b, and its three parts back.
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr std::uint8_t GetRValue(TColor c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GetGValue(TColor c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GetBValue(TColor c) {
    return static_cast<std::uint8_t>(c >> 16);
}

// How a bitmap stores its pixels: 1, 4 or 8-bit indexes into its palette, or the colours.
enum TPixelFormat {
    pf1bit,  // 2 colours
    pf4bit,  // 16 colours
    pf8bit,  // 256 colours
    pf24bit, // blue, green, red bytes
    pf32bit  // blue, green, red and a fourth byte
};

// How a picture of more colours than a palette holds is reduced to it: each pixel to its
// nearest palette colour, or with the error spread to the neighbours (Floyd-Steinberg).
enum TDitherMode {
    dmNearest,       // each pixel to its nearest palette colour
    dmFloydSteinberg // the error spread to the neighbours
};

// How TCanvas::StretchDraw samples a picture drawn at another size.
enum TStretchMode {
    smNearest, // each target pixel takes the source pixel under its centre
    smAverage  // drawn smaller: the mean colour of the source pixels under it (24/32-bit targets)
};

// Bits per pixel of a format.
constexpr int BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    }
    return 0;
}

// A point: X to the right, Y downward.
struct XIMAGE3_API TPoint {
    int X = 0; // pixels to the right
    int Y = 0; // pixels down
};

// Left and Top inside, Right and Bottom outside.
struct XIMAGE3_API TRect {
    int Left = 0;   // the first column inside
    int Top = 0;    // the first row inside
    int Right = 0;  // the first column past the right edge
    int Bottom = 0; // the first row past the bottom edge
    // Right - Left and Bottom - Top; negative for a reversed rectangle.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// A style of a font, one bit of TFontStyles.
enum TFontStyle : std::uint8_t {
    fsBold = 1,      // bold weight
    fsItalic = 2,    // italic
    fsUnderline = 4, // underlined
    fsStrikeOut = 8  // struck out
};
// A set of TFontStyle bits.
using TFontStyles = std::uint8_t;

// The pitch a font asks for.
enum TFontPitch {
    fpDefault, // the face's own
    fpFixed,   // every character as wide
    fpVariable // proportional
};
// Whether the brush paints behind text.
enum TBrushStyle {
    bsSolid, // text is drawn on the brush colour
    bsClear  // text is drawn on what is there
};

} // namespace ximage3
