// libFuzzer entry for the HEIF reader and its graphic. Any input must either be refused with
// EInvalidGraphic or give a consistent picture that becomes a bitmap of its size and that our
// writer writes as lossless AVIF and our reader reads back pixel for pixel.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/THEIFImage.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ximage3;

namespace {

// Smaller than the program's caps so that each input runs fast (the AV1 encoder of the check
// is slow); the checks are the same.
constexpr imaging::DecodeLimits kLimits{
    .maxDimension = 4096, .maxPixelBytes = 256u << 10, .maxFileBytes = 1u << 20};

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    imaging::DecodedImage image;
    try {
        image = imaging::DecodeHeif(std::span<const std::uint8_t>(data, size), kLimits);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    Check(!image.Empty() && image.pixels.size() == image.Stride() * std::size_t(image.height));
    Check(image.layout == imaging::Layout::Rgb24 || image.layout == imaging::Layout::Rgba32);
    THEIFImage heif;
    heif.SetImage(image);
    TBitmap bitmap;
    bitmap.Assign(&heif);
    Check(bitmap.Width() == image.width && bitmap.Height() == image.height);
    const imaging::DecodedImage back =
        imaging::DecodeHeif(imaging::EncodeAvif(image, {.lossless = true}), kLimits);
    Check(back.width == image.width && back.height == image.height && back.layout == image.layout &&
          back.pixels == image.pixels);
    return 0;
}
