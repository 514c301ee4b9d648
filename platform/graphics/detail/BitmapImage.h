// The picture behind a TBitmap: size, format, one bottom-up block of pixel memory and the
// palette handle, shared by bitmaps after an assignment. Private to the class library.
#pragma once

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ximage3 {

// An 8-bit picture drawn over the whole of a 32-bit one, kept as it was drawn until something
// needs the 32-bit pixels: a display can expand it straight into the window, in one pass where
// the expansion into pixel memory and the copy from there took two.
struct DeferredIndexes {
    std::vector<std::uint8_t> indexes; // the picture's width a row, top row first
    std::uint32_t table[256];          // index to 32-bit pixel, fourth byte 0xFF
};

class BitmapImage {
public:
    // Largest block of pixel memory we hand out.
    static constexpr std::size_t MaxBytes = std::size_t{1} << 30;

    // What new pixel memory holds: black (index 0, opaque black at 32 bits), or nothing yet,
    // for a caller that writes every byte of it next (a file's reader).
    enum class Contents { Black, Undefined };

    // Takes the palette handle over. Allocates pixel memory when both sizes are positive;
    // raises EInvalidGraphicOperation for negative sizes and EOutOfResources past MaxBytes.
    BitmapImage(int width, int height, TPixelFormat format, HPALETTE palette,
                Contents contents = Contents::Black);
    ~BitmapImage();
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    static std::size_t StrideFor(int width, TPixelFormat format);

    bool HasPixels() const { return bits_ != nullptr; }
    // The pixel memory, bottom row first; indexes kept from a deferred draw are expanded into it
    // first. Null without pixel memory.
    std::uint8_t* Pixels() const;
    std::uint8_t* Row(int bottomUpIndex) const { return Pixels() + bottomUpIndex * stride; }
    // The bottom-up index of row `top` counted from the top as displayed: the one place that
    // turns a displayed row into a memory row.
    int RowFromTop(int top) const { return height - 1 - top; }

    // Storage for a draw that will replace every pixel of this 32-bit picture, kept as indexes
    // until the pixels are needed: the caller fills every row and the table. Null when there is
    // no pixel memory, the format is not 32 bits, or the storage cannot be had.
    DeferredIndexes* DeferDraw();
    // The indexes that stand for the pixels, while a deferred draw is pending; else null.
    const DeferredIndexes* Deferred() const { return deferredPending_ ? deferred_.get() : nullptr; }
    // The colour of pixel x of the given bottom-up row.
    TColor ColorAt(int x, int bottomUpRow, const std::array<TColor, 256>& colors) const;
    std::array<TColor, 256> Colors() const; // palette colours, black past the end

    const int width;
    const int height;
    const TPixelFormat format;
    const std::size_t stride;
    HPALETTE palette;

private:
    std::unique_ptr<std::uint8_t[]> bits_;
    // Kept from one deferred draw to the next, so that a frame allocates nothing.
    mutable std::unique_ptr<DeferredIndexes> deferred_;
    mutable bool deferredPending_ = false;
};

// Live pictures (pixel memory blocks and empty pictures), for tests of ownership.
int BitmapImageCount();

// Palette helpers.
HPALETTE CopyPalette(HPALETTE palette);
HPALETTE MakePalette(const TColor* colors, int count);
// Palettes of the same entry count and colours (flags ignored).
bool SamePalette(HPALETTE a, HPALETTE b);

// Pixel indexes of 1-, 4- and 8-bit rows.
int IndexAt(const std::uint8_t* row, int x, TPixelFormat format);
void SetIndexAt(std::uint8_t* row, int x, TPixelFormat format, int index);

} // namespace ximage3
