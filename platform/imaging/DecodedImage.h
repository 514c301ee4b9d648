// A picture as a file format's reader gives it and its writer takes it, before it becomes a
// bitmap: palette indexes with their palette, or true colour, top row first. The readers and
// writers of the formats (PngCodec.h, GifCodec.h, JpegCodec.h, WebpCodec.h) depend on this, the
// class library's core and their own library, nothing more, so that each can be tested and
// fuzzed alone: what they share about pictures (the greys, composing alpha, the consistency
// check) is here.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"

#include <algorithm>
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
// pixels are allocated: a header claiming 100000 x 100000 pixels costs nothing. Over maxPixels
// or maxPixelBytes a reader raises EPictureTooLarge (PictureLimits.h), naming the size and the
// limit; a graphic reads with its Limits (TGraphic.h).
struct XIMAGE3_API DecodeLimits {
    int maxDimension = 32768; // width and height each at most this
    // What the reading may allocate: the decoded pixels and the reader's own buffers of the
    // picture's size (rows of the file's samples, a progressive JPEG's coefficients) together.
    std::uint64_t maxPixelBytes = TPictureLimits{}.MaxBytes;
    std::uint64_t maxFileBytes = 512ull << 20;            // files larger than this are not read
    std::uint64_t maxPixels = TPictureLimits{}.MaxPixels; // width times height at most this
    // A file that ends early (its last rows missing) is read as far as it goes, the rows not
    // read left transparent and DecodedImage::rowsRead set, instead of being refused. Where the
    // format's rows do not arrive in order (interlaced PNG, progressive JPEG), it is still
    // refused.
    bool readTruncated = false;
};

// Told how far a reading or writing has come, 0 to 100, now and then (about every 1 % or a few
// milliseconds of work, not every row). It may throw to stop the work.
using ProgressFn = std::function<void(int percentDone)>;

// The palette of a grey picture: 256 greys in order, index g the grey g.
inline std::vector<PaletteEntry> Greys() {
    std::vector<PaletteEntry> greys(256);
    for (int g = 0; g < 256; ++g)
        greys[std::size_t(g)] = {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255};
    return greys;
}

// One channel of a pixel of that alpha (255 opaque) over a background channel, rounded to the
// nearest value: truncating would darken every half-transparent pixel on white by up to one.
constexpr std::uint8_t ComposeOver(std::uint8_t value, std::uint8_t alpha,
                                   std::uint8_t background) {
    return static_cast<std::uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

} // namespace ximage3::imaging

namespace ximage3 {

// A consistent picture: its sizes, its pixel bytes, its palette and the indexes in it (see
// TImageGraphic::SetImage); else EInvalidGraphicOperation. Readers check what they give and
// writers what they take.
inline void CheckDecodedImage(const imaging::DecodedImage& image) {
    using imaging::Layout;
    if (image.width < 0 || image.height < 0 || (image.width == 0) != (image.height == 0))
        throw EInvalidGraphicOperation("Invalid picture size");
    if (image.pixels.size() != image.Stride() * std::size_t(image.height))
        throw EInvalidGraphicOperation("Picture pixels do not fit its size");
    if (image.layout != Layout::Indexed8 || image.Empty()) return;
    if (image.palette.empty() || image.palette.size() > 256)
        throw EInvalidGraphicOperation("A palette picture needs 1 to 256 colours");
    if (image.transparentIndex >= int(image.palette.size()))
        throw EInvalidGraphicOperation("Transparent index outside the palette");
    const auto highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (highest >= image.palette.size())
        throw EInvalidGraphicOperation("Pixel index outside the palette");
}

} // namespace ximage3
