/*
 * Joins the WebP graphic to the codec functions of the imaging namespace, keeping a checked
 * quality that goes to the encoder together with the lossless choice.
 */
#include "platform/imaging/TWebPImage.h"

#include "platform/core/Exception.h"
#include "platform/imaging/WebpCodec.h"

#include <string>

namespace ximage3 {

bool TWebPImage::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return imaging::HasWebpSignature(firstBytes);
}

void TWebPImage::SetCompressionQuality(int quality) {
    // 0 is accepted, unlike for JPEG, which starts at 1; a refused value throws before the store,
    // so the former quality stays.
    if (quality < 0 || quality > 100)
        throw EInvalidGraphicOperation("WebP quality must be 0 to 100, not " +
                                       std::to_string(quality));
    quality_ = quality;
}

imaging::DecodedImage TWebPImage::Decode(std::span<const std::uint8_t> file,
                                         const imaging::DecodeLimits& limits,
                                         const imaging::ProgressFn& progress) const {
    return imaging::DecodeWebp(file, limits, progress);
}

std::vector<std::uint8_t> TWebPImage::Encode(const imaging::DecodedImage& image,
                                             const imaging::ProgressFn& progress) const {
    return imaging::EncodeWebp(image, {.quality = quality_, .lossless = lossless_}, progress);
}

} // namespace ximage3
