// libFuzzer entry for the JPEG reader and its graphic. Any input must either be refused with
// EInvalidGraphic or give a consistent picture (grey as 256 greys, else true colour) that
// becomes a bitmap of its size and that our writer writes and our reader reads back.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/TJPEGImage.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ximage3;

namespace {

// Smaller than the program's caps so that each input runs fast; the checks are the same.
constexpr imaging::DecodeLimits kLimits{
    .maxDimension = 4096, .maxPixelBytes = 256u << 10, .maxFileBytes = 1u << 20};

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    imaging::DecodedImage image;
    try {
        image = imaging::DecodeJpeg(std::span<const std::uint8_t>(data, size), kLimits);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    Check(!image.Empty() && image.pixels.size() == image.Stride() * std::size_t(image.height));
    Check(image.layout == imaging::Layout::Indexed8 ? image.palette.size() == 256
                                                    : image.layout == imaging::Layout::Rgb24);
    TJPEGImage jpeg;
    jpeg.SetImage(image);
    TBitmap bitmap;
    bitmap.Assign(&jpeg);
    Check(bitmap.Width() == image.width && bitmap.Height() == image.height);
    Check(bitmap.PixelFormat() == (image.layout == imaging::Layout::Indexed8 ? pf8bit : pf24bit));
    const imaging::DecodedImage back = imaging::DecodeJpeg(imaging::EncodeJpeg(image, 75), kLimits);
    Check(back.width == image.width && back.height == image.height && back.layout == image.layout);
    return 0;
}
