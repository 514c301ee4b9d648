// The check that the PNG and GIF fuzz targets share: any input is either refused with
// EInvalidGraphic or gives a consistent picture that becomes a bitmap (TBitmap::Assign) and,
// written again by the format's writer, reads back with the same pixels and palette.
#pragma once

#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ximage3;

namespace picturefuzz {

// Smaller than the program's caps so that each input runs fast; the checks are the same.
constexpr imaging::DecodeLimits kLimits{
    .maxDimension = 4096, .maxPixelBytes = 1u << 20, .maxFileBytes = 1u << 20};

inline void Check(bool ok) {
    if (!ok) std::abort();
}

// Graphic: the format's TImageGraphic; decode and encode: its reader and writer.
template <class Graphic, class Decode, class Encode>
int FuzzOne(const std::uint8_t* data, std::size_t size, Decode decode, Encode encode) {
    imaging::DecodedImage image;
    try {
        image = decode(std::span<const std::uint8_t>(data, size), kLimits, {});
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    Graphic graphic;
    graphic.SetImage(image); // raises, and so fails the run, for an inconsistent picture
    TBitmap bitmap;
    bitmap.Assign(&graphic);
    Check(bitmap.Width() == image.width && bitmap.Height() == image.height);
    const imaging::DecodedImage back = decode(encode(image, {}), kLimits, {});
    Check(back.layout == image.layout && back.pixels == image.pixels &&
          back.palette == image.palette && back.transparentIndex == image.transparentIndex);
    return 0;
}

} // namespace picturefuzz
