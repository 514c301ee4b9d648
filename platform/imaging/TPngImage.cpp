/*
 * Hands the PNG graphic's signature test, reading and writing straight to the codec functions of
 * the imaging namespace.
 */
#include "platform/imaging/TPngImage.h"

#include "platform/imaging/PngCodec.h"

namespace ximage3 {

bool TPngImage::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return imaging::HasPngSignature(firstBytes);
}

imaging::DecodedImage TPngImage::Decode(std::span<const std::uint8_t> file,
                                        const imaging::DecodeLimits& limits,
                                        const imaging::ProgressFn& progress) const {
    return imaging::DecodePng(file, limits, progress);
}

std::vector<std::uint8_t> TPngImage::Encode(const imaging::DecodedImage& image,
                                            const imaging::ProgressFn& progress) const {
    // No setting goes along here, unlike in the JPEG and WebP graphics, which pass their quality.
    return imaging::EncodePng(image, progress);
}

} // namespace ximage3
