// A picture as a file format's reader gives it and its writer takes it, before it becomes a
// bitmap: palette indexes with their palette, or true colour, top row first. The readers and
// writers of the formats (PngCodec.h, GifCodec.h, JpegCodec.h, WebpCodec.h) depend on this, the
// class library's core and their own library, nothing more, so that each can be tested and
// fuzzed alone.
#pragma once

#include "platform/core/Api.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ximage3::imaging {

// How a picture's pixels are stored.
enum class Layout {
    Indexed8, // one byte a pixel, an index into `palette`; grey pictures are indexes of 256 greys
    Rgb24,    // red, green, blue
    Rgba32,   // red, green, blue and alpha, not premultiplied
};

// The bytes a pixel takes in a layout.
constexpr int BytesPerPixel(Layout layout) {
    return layout == Layout::Indexed8 ? 1 : layout == Layout::Rgb24 ? 3 : 4;
}

// One colour of an Indexed8 picture's palette.
struct XIMAGE3_API PaletteEntry {
    std::uint8_t red = 0;     // 0 to 255
    std::uint8_t green = 0;   // 0 to 255
    std::uint8_t blue = 0;    // 0 to 255
    std::uint8_t alpha = 255; // 0 transparent to 255 opaque

    // Equal when all four channels are.
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct XIMAGE3_API DecodedImage {
    int width = 0;                 // > 0 in a decoded picture
    int height = 0;                // > 0 in a decoded picture
    Layout layout = Layout::Rgb24; // how `pixels` stores each pixel
    // Indexed8: 1 to 256 entries, in the file's order; every pixel's index is below the count.
    // Empty for true colour.
    std::vector<PaletteEntry> palette;
    // Indexed8: the index the file marks transparent (a GIF's transparent colour, a PNG's one
    // fully transparent entry), or -1.
    int transparentIndex = -1;
    // width * BytesPerPixel(layout) bytes a row, no padding, top row first.
    std::vector<std::uint8_t> pixels;
    // The frames the file holds (an animated GIF or WebP has more than one); the picture is the
    // first.
    int frameCount = 1;
    // -1 for a whole picture; for a file that ended early and was read as far as it went
    // (DecodeLimits::readTruncated), the rows that were read: the rest are transparent.
    int rowsRead = -1;

    // The bytes of a row.
    std::size_t Stride() const { return std::size_t(width) * std::size_t(BytesPerPixel(layout)); }
    // The first byte of row `top`, counted from the top; not checked against height.
    std::uint8_t* Row(int top) { return pixels.data() + std::size_t(top) * Stride(); }
    const std::uint8_t* Row(int top) const { return pixels.data() + std::size_t(top) * Stride(); }
    // True while either size is 0 or less: no picture.
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Caps on what a file may make a reader allocate, checked from the file's header before the
// pixels are allocated: a header claiming 100000 x 100000 pixels costs nothing.
struct XIMAGE3_API DecodeLimits {
    int maxDimension = 32768;                   // width and height each at most this
    std::uint64_t maxPixelBytes = 512ull << 20; // the decoded pixels at most this (512 MiB)
    std::uint64_t maxFileBytes = 512ull << 20;  // files larger than this are not read
    // A file that ends early (its last rows missing) is read as far as it goes, the rows not
    // read left transparent and DecodedImage::rowsRead set, instead of being refused. Where the
    // format's rows do not arrive in order (interlaced PNG, progressive JPEG), it is still
    // refused.
    bool readTruncated = false;
};

// Told how far a reading or writing has come, 0 to 100, now and then (about every 1 % or a few
// milliseconds of work, not every row). It may throw to stop the work.
using ProgressFn = std::function<void(int percentDone)>;

} // namespace ximage3::imaging
