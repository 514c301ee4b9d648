// A picture's pixels as the RGB or RGBA bytes that the writers of true-colour-only formats
// (AVIF, JPEG XL) take.
#pragma once

#include "platform/core/Exception.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ximage3::imaging::detail {

// What such a writer refuses before it starts: an empty or inconsistent picture, a quality
// outside 0 to 100; EInvalidGraphicOperation naming the format.
inline void CheckWritable(const DecodedImage& image, int quality, const char* format) {
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot write an empty picture");
    CheckDecodedImage(image);
    if (quality < 0 || quality > 100)
        throw EInvalidGraphicOperation(std::string(format) + " quality must be 0 to 100, not " +
                                       std::to_string(quality));
}

// The pixels, width * 3 or width * 4 bytes a row: a palette picture's as its colours, with alpha
// (`alpha` set) when an entry is not opaque or there is a transparent index; true colour as it
// is. The picture is consistent (CheckDecodedImage).
inline std::vector<std::uint8_t> TrueColourPixels(const DecodedImage& image, bool& alpha) {
    if (image.layout != Layout::Indexed8) {
        alpha = image.layout == Layout::Rgba32;
        return image.pixels;
    }
    std::vector<PaletteEntry> palette = image.palette;
    if (image.transparentIndex >= 0) palette[std::size_t(image.transparentIndex)].alpha = 0;
    alpha = false;
    for (const PaletteEntry& e : palette) alpha = alpha || e.alpha != 255;
    const std::size_t bytes = alpha ? 4 : 3;
    std::vector<std::uint8_t> out(image.pixels.size() * bytes);
    std::uint8_t* to = out.data();
    for (const std::uint8_t index : image.pixels) {
        const PaletteEntry& e = palette[index];
        const std::uint8_t colour[4] = {e.red, e.green, e.blue, e.alpha};
        std::memcpy(to, colour, bytes);
        to += bytes;
    }
    return out;
}

} // namespace ximage3::imaging::detail
