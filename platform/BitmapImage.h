// The picture behind a TBitmap: size, format, one bottom-up block of pixel memory and the
// palette handle, shared by bitmaps after an assignment. Private to the class library.
#pragma once

#include "platform/Gdi.h"
#include "platform/GraphicsTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class BitmapImage {
public:
    // Largest block of pixel memory we hand out.
    static constexpr std::size_t MaxBytes = std::size_t{1} << 30;

    // Takes the palette handle over. Allocates zeroed pixel memory when both sizes are
    // positive; raises EInvalidGraphicOperation for negative sizes and EOutOfResources
    // past MaxBytes.
    BitmapImage(int width, int height, TPixelFormat format, HPALETTE palette);
    ~BitmapImage();
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    static std::size_t StrideFor(int width, TPixelFormat format);

    bool HasPixels() const { return bits != nullptr; }
    std::uint8_t* Row(int bottomUpIndex) const { return bits.get() + bottomUpIndex * stride; }
    // The colour of pixel x of the given bottom-up row.
    TColor ColorAt(int x, int bottomUpRow, const std::array<TColor, 256>& colors) const;
    std::array<TColor, 256> Colors() const; // palette colours, black past the end

    const int width;
    const int height;
    const TPixelFormat format;
    const std::size_t stride;
    std::unique_ptr<std::uint8_t[]> bits;
    HPALETTE palette;
};

// Palette helpers.
HPALETTE CopyPalette(HPALETTE palette);
HPALETTE MakePalette(const TColor* colors, int count);
// Palettes of the same entry count and colours (flags ignored).
bool SamePalette(HPALETTE a, HPALETTE b);

// Index of the colour of `colors[0 .. count)` nearest to `color`; the first on ties.
int NearestColorIndex(const TColor* colors, int count, TColor color);

// Pixel indexes of 1-, 4- and 8-bit rows.
int IndexAt(const std::uint8_t* row, int x, TPixelFormat format);
void SetIndexAt(std::uint8_t* row, int x, TPixelFormat format, int index);

// A new picture holding `source` converted to `format`. Indexes are kept when the
// target has at least as many colours; otherwise (and from 24/32 bits) a palette of
// the picture's own colours is chosen and each pixel takes the nearest entry.
std::shared_ptr<BitmapImage> ConvertImage(const BitmapImage& source, TPixelFormat format);
