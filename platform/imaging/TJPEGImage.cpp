/*
 * Joins the JPEG graphic to the codec functions of the imaging namespace: signature test, decoding
 * and encoding are handed on as they come, and the quality kept here is checked when set and used
 * at encoding.
 */
#include "platform/imaging/TJPEGImage.h"

#include "platform/core/Exception.h"
#include "platform/imaging/JpegCodec.h"

#include <string>

namespace ximage3 {

bool TJPEGImage::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return imaging::HasJpegSignature(firstBytes);
}

void TJPEGImage::SetCompressionQuality(int quality) {
    // Tested before the store, so a refused value such as 0 or 101 throws and leaves the former
    // quality in force.
    if (quality < 1 || quality > 100)
        throw EInvalidGraphicOperation("JPEG quality must be 1 to 100, not " +
                                       std::to_string(quality));
    quality_ = quality;
}

imaging::DecodedImage TJPEGImage::Decode(std::span<const std::uint8_t> file,
                                         const imaging::DecodeLimits& limits,
                                         const imaging::ProgressFn& progress) const {
    return imaging::DecodeJpeg(file, limits, progress);
}

std::vector<std::uint8_t> TJPEGImage::Encode(const imaging::DecodedImage& image,
                                             const imaging::ProgressFn& progress) const {
    return imaging::EncodeJpeg(image, quality_, progress);
}

} // namespace ximage3
