// GDI-style drawing objects: logical palettes and fonts behind opaque handles.
//
// Handles are checked: a handle that is not live (never made, or deleted already) is
// refused by every call instead of being followed, and counted (detail/GdiAccounting.h), so
// that tests can prove that no handle leaks and none is deleted twice.
#pragma once

#include "platform/core/Api.h"

#include <cstddef>
#include <cstdint>

namespace ximage3 {

// What the handles point to, never defined: a palette handle cannot be passed as a font one.
struct PaletteHandleTag;
struct FontHandleTag;
using HPALETTE = PaletteHandleTag*; // a palette made by CreatePalette
using HFONT = FontHandleTag*;       // a font made by CreateFontIndirect
using HGDIOBJ = void*;              // either handle, as GetObject and DeleteObject take it

// One colour of a logical palette: red, green, blue and flags (0 here).
struct XIMAGE3_API PALETTEENTRY {
    std::uint8_t peRed;   // 0 to 255
    std::uint8_t peGreen; // 0 to 255
    std::uint8_t peBlue;  // 0 to 255
    std::uint8_t peFlags; // 0
};

// A logical palette with room for 256 entries.
struct XIMAGE3_API LOGPALETTE {
    std::uint16_t palVersion;      // 0x300, as Windows has it; not checked
    std::uint16_t palNumEntries;   // entries in use, 1 to 256
    PALETTEENTRY palPalEntry[256]; // the colours, the first palNumEntries in use
};
static_assert(sizeof(LOGPALETTE) == 1028);

constexpr int LF_FACESIZE = 32; // bytes of a face name, its terminating NUL included

// The single-byte form of a logical font.
struct XIMAGE3_API LOGFONT {
    std::int32_t lfHeight;         // < 0: character height in pixels; > 0: cell height; 0: default
    std::int32_t lfWidth;          // average character width; 0 default (not used for drawing)
    std::int32_t lfEscapement;     // tenths of a degree, counter-clockwise
    std::int32_t lfOrientation;    // tenths of a degree, counter-clockwise
    std::int32_t lfWeight;         // 0 default, 400 normal, 700 bold
    std::uint8_t lfItalic;         // non-zero: italic
    std::uint8_t lfUnderline;      // non-zero: underlined
    std::uint8_t lfStrikeOut;      // non-zero: struck out
    std::uint8_t lfCharSet;        // the character set, kept as given (DEFAULT_CHARSET)
    std::uint8_t lfOutPrecision;   // OUT_DEFAULT_PRECIS, or OUT_TT_ONLY_PRECIS
    std::uint8_t lfClipPrecision;  // kept as given; not used for drawing
    std::uint8_t lfQuality;        // kept as given; not used for drawing
    std::uint8_t lfPitchAndFamily; // pitch in the low two bits: DEFAULT_, FIXED_, VARIABLE_PITCH
    char lfFaceName[LF_FACESIZE];  // the face name, NUL-terminated
};
static_assert(sizeof(LOGFONT) == 60);

constexpr std::uint8_t OUT_DEFAULT_PRECIS = 0; // any font of the face
constexpr std::uint8_t OUT_TT_ONLY_PRECIS = 7; // outline (scalable) fonts only
constexpr std::uint8_t DEFAULT_CHARSET = 1;    // the default character set
constexpr std::uint8_t DEFAULT_PITCH = 0;      // the face's own pitch
constexpr std::uint8_t FIXED_PITCH = 1;        // every character as wide
constexpr std::uint8_t VARIABLE_PITCH = 2;     // proportional
constexpr std::int32_t FW_NORMAL = 400;        // the weight of normal text
constexpr std::int32_t FW_BOLD = 700;          // the weight of bold text

// Makes a palette of lp->palNumEntries entries (1 to 256); null on a bad record.
XIMAGE3_API HPALETTE CreatePalette(const LOGPALETTE* lp);
// Makes a font from the record; null on a null record.
XIMAGE3_API HFONT CreateFontIndirect(const LOGFONT* lf);
// Fonts: copies up to size bytes of the LOGFONT and returns the count copied.
// Palettes: writes the entry count as a 16-bit value when size >= 2 and returns 2.
// A handle that is not live gives 0.
XIMAGE3_API int GetObject(HGDIOBJ object, int size, void* buffer);
// Copies count entries from start; returns the number copied (0 for a dead handle).
XIMAGE3_API unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count,
                                       PALETTEENTRY* entries);
// Deletes a live palette or font; false, and counted as an invalid delete, otherwise.
XIMAGE3_API bool DeleteObject(HGDIOBJ object);

} // namespace ximage3
