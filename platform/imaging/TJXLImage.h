// JPEG XL pictures as a graphic of the class library (JxlCodec.h reads and writes them): lossy
// at a CompressionQuality of 0 (smallest) to 100 (best), or Lossless. Palette pictures read
// back as true colour.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/JxlCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// JPEG XL's codec as its graphic uses it, with a quality of 0 to 100, lossy or lossless.
inline constexpr ImageCodec JxlImageCodec{
    .name = "JPEG XL",
    .recognizes = HasJxlSignature,
    .decode = DecodeJxl,
    .encode =
        [](const DecodedImage& image, const WriteSettings& settings, const ProgressFn& progress) {
            return EncodeJxl(image, {.quality = settings.quality, .lossless = settings.lossless},
                             progress);
        },
    .lowestQuality = 0,
    .highestQuality = 100,
    .hasLossless = true};
} // namespace imaging

class XIMAGE3_API TJXLImage : public TCodecImage<imaging::JxlImageCodec> {};

} // namespace ximage3
