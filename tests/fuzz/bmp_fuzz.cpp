// libFuzzer entry for the BMP reader. Any input must either be refused with EInvalidGraphic or
// give a consistent picture: the promised buffer sizes, zero bits after each row's last pixel,
// a colour at every pixel, the same colours from the row conversion, and a file written from it
// that reads back the same; or an embedded JPEG or PNG file that lies inside the input. The
// checks of a file from its first bytes alone read nothing past them.
#include "platform/bmp/BmpImage.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace ximage3;

namespace {

// Smaller than the program's cap so that each input runs fast; the checks are the same.
constexpr bmp::DecodeLimits kLimits{.maxDimension = 32768, .maxPixelBytes = 256u << 10};

void Check(bool ok) {
    if (!ok) std::abort();
}

// The row conversion of direct colours gives ColorAt's colours.
void CheckRowConversion(const bmp::BmpImage& image) {
    if (image.bitsPerPixel != 16 && image.bitsPerPixel != 32 && image.bitsPerPixel != 64) return;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(image.height));
    bmp::DirectRowsToBgr(image, image.pixels.data(), static_cast<std::size_t>(image.height),
                         out.data(), static_cast<std::ptrdiff_t>(rowBytes), rowBytes, 4);
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::uint8_t* p = out.data() + static_cast<std::size_t>(row) * rowBytes;
        for (std::int32_t x = 0; x < image.width; ++x, p += 4) {
            const bmp::Rgba c = bmp::ColorAt(image, x, row);
            Check(p[0] == c.blue && p[1] == c.green && p[2] == c.red && p[3] == c.alpha);
        }
    }
}

void CheckPicture(const bmp::BmpImage& image, std::size_t fileSize) {
    Check(image.width > 0 && image.height > 0);
    if (!image.embedded.empty()) {
        Check(image.pixels.empty() && image.embedded.size() <= fileSize &&
              (image.fileCompression == bmp::Compression::Jpeg ||
               image.fileCompression == bmp::Compression::Png));
        return;
    }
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
    CheckRowConversion(image);
    const bmp::BmpImage back = bmp::DecodeBmp(bmp::EncodeBmp(image), kLimits);
    Check(back.pixels == image.pixels && back.colors == image.colors && back.width == image.width &&
          back.height == image.height && back.redMask == image.redMask &&
          back.alphaMask == image.alphaMask);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        CheckPicture(bmp::DecodeBmp(std::span<const std::uint8_t>(data, size), kLimits), size);
    } catch (const EInvalidGraphic&) {
    }
    // The first half alone, in a buffer of its own so that a read past it is caught.
    const std::vector<std::uint8_t> head(data, data + size / 2);
    try {
        (void)bmp::ReadBmpLayout(head, size, kLimits);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
