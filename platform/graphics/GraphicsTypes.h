// Value types shared by the graphics classes.
#pragma once

#include "platform/core/Api.h"

#include <cstdint>

// 0x00BBGGRR; values with the top bit set name system colours.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);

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

enum TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// How a picture of more colours than a palette holds is reduced to it: each pixel to its
// nearest palette colour, or with the error spread to the neighbours (Floyd-Steinberg).
enum TDitherMode { dmNearest, dmFloydSteinberg };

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
    int X = 0;
    int Y = 0;
};

// Left and Top inside, Right and Bottom outside.
struct XIMAGE3_API TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle bits.
using TFontStyles = std::uint8_t;

enum TFontPitch { fpDefault, fpFixed, fpVariable };
enum TBrushStyle { bsSolid, bsClear };
