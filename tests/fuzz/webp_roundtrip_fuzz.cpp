// libFuzzer entry for the WebP writer: a picture read from the input, if small, is written
// lossless by our writer and must read back pixel for pixel (fuzz.sh gives it short inputs).
#include "tests/fuzz/WebpFuzz.h"

namespace {

// Larger pictures add time in the encoder, not new paths.
constexpr std::uint64_t kMaxPixels = 64 * 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ximage3;
    const auto image = webpfuzz::Read(data, size);
    if (!image || std::uint64_t(image->width) * std::uint64_t(image->height) > kMaxPixels) return 0;
    const imaging::DecodedImage back =
        imaging::DecodeWebp(imaging::EncodeWebp(*image, {.lossless = true}), webpfuzz::kLimits);
    webpfuzz::Check(back.width == image->width && back.height == image->height &&
                    webpfuzz::SamePixels(*image, back));
    return 0;
}
