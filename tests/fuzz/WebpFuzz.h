// What the two WebP fuzz targets share: any input is either refused with EInvalidGraphic or
// gives a consistent picture that becomes a bitmap of its size. The decode-only target stops
// there; the round trip also writes small pictures lossless and reads them back.
#pragma once

#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/TWebPImage.h"
#include "platform/imaging/WebpCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace webpfuzz {

using namespace ximage3;

// Smaller than the program's caps so that each input runs fast; the checks are the same.
constexpr imaging::DecodeLimits kLimits{
    .maxDimension = 4096, .maxPixelBytes = 256u << 10, .maxFileBytes = 1u << 20};

inline void Check(bool ok) {
    if (!ok) std::abort();
}

// The picture of an input the reader takes, checked and made into a bitmap; none for one it
// refuses.
inline std::optional<imaging::DecodedImage> Read(const std::uint8_t* data, std::size_t size) {
    imaging::DecodedImage image;
    try {
        image = imaging::DecodeWebp(std::span<const std::uint8_t>(data, size), kLimits);
    } catch (const EInvalidGraphic&) {
        return std::nullopt;
    }
    Check(!image.Empty() && image.pixels.size() == image.Stride() * std::size_t(image.height));
    Check(image.layout == imaging::Layout::Rgb24 || image.layout == imaging::Layout::Rgba32);
    TWebPImage webp;
    webp.SetImage(image);
    TBitmap bitmap;
    bitmap.Assign(&webp);
    Check(bitmap.Width() == image.width && bitmap.Height() == image.height);
    return image;
}

// The same pixels; a picture whose alpha is all opaque may come back without alpha.
inline bool SamePixels(const imaging::DecodedImage& a, const imaging::DecodedImage& b) {
    if (a.layout == b.layout) return a.pixels == b.pixels;
    if (a.layout != imaging::Layout::Rgba32 || b.layout != imaging::Layout::Rgb24) return false;
    for (std::size_t i = 0, j = 0; i < a.pixels.size(); i += 4, j += 3)
        if (a.pixels[i + 3] != 255 || std::memcmp(&a.pixels[i], &b.pixels[j], 3) != 0) return false;
    return true;
}

} // namespace webpfuzz
