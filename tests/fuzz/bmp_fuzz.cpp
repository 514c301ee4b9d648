// libFuzzer entry for the BMP reader. Any input must either be refused with EInvalidGraphic or
// give a consistent picture: the promised buffer sizes, zero bits after each row's last pixel,
// a colour at every pixel, and a file written from it that reads back the same.
#include "platform/bmp/BmpImage.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Smaller than the program's cap so that each input runs fast; the checks are the same.
constexpr bmp::DecodeLimits kLimits{.maxDimension = 32768, .maxPixelBytes = 256u << 10};

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckPicture(const bmp::BmpImage& image) {
    Check(image.width > 0 && image.height > 0);
    Check(image.stride == bmp::RowStride(image.width, image.bitsPerPixel));
    Check(image.pixels.size() == static_cast<std::size_t>(image.stride) * image.height);
    Check(image.bitsPerPixel > 8 || image.colors.size() == (1u << image.bitsPerPixel));
    const std::size_t usedBits = static_cast<std::size_t>(image.width) * image.bitsPerPixel;
    unsigned sum = 0;
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(row) * image.stride;
        for (std::size_t bit = usedBits; bit < image.stride * 8u; ++bit)
            Check((p[bit / 8] >> (7 - bit % 8) & 1) == 0);
        for (std::int32_t x = 0; x < image.width; ++x) sum += bmp::ColorAt(image, x, row).red;
    }
    (void)sum;
    const bmp::BmpImage back = bmp::DecodeBmp(bmp::EncodeBmp(image), kLimits);
    Check(back.pixels == image.pixels && back.colors == image.colors && back.width == image.width &&
          back.height == image.height && back.redMask == image.redMask &&
          back.alphaMask == image.alphaMask);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        CheckPicture(bmp::DecodeBmp(std::span<const std::uint8_t>(data, size), kLimits));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
