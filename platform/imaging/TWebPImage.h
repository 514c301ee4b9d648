// WebP pictures as a graphic of the class library (WebpCodec.h reads and writes them): lossy at
// a CompressionQuality of 0 (smallest) to 100 (best), or Lossless. Palette pictures are written
// lossless either way, and read back as true colour.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TCodecImage.h"
#include "platform/imaging/WebpCodec.h"

namespace ximage3 {

namespace imaging {
// WebP's codec as its graphic uses it, with a quality of 0 to 100, lossy or lossless.
inline constexpr ImageCodec WebpImageCodec{
    .name = "WebP",
    .recognizes = HasWebpSignature,
    .decode = DecodeWebp,
    .encode =
        [](const DecodedImage& image, const WriteSettings& settings, const ProgressFn& progress) {
            return EncodeWebp(image, {.quality = settings.quality, .lossless = settings.lossless},
                              progress);
        },
    .lowestQuality = 0,
    .highestQuality = 100,
    .hasLossless = true};
} // namespace imaging

class XIMAGE3_API TWebPImage : public TCodecImage<imaging::WebpImageCodec> {};

} // namespace ximage3
