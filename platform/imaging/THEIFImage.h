// HEIF pictures as a graphic of the class library (HeifCodec.h reads and writes them): HEIC and
// AVIF read, AVIF written lossy at a CompressionQuality of 0 (smallest) to 100 (best), or
// Lossless, when libheif has an AV1 encoder (imaging::CanWriteAvif); without one a save raises
// EInvalidGraphicOperation saying so. Palette pictures read back as true colour.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// HEIF's codec as its graphic uses it: any HEIF read, AVIF written.
inline constexpr ImageCodec HeifImageCodec{
    .name = "HEIF",
    .recognizes = HasHeifSignature,
    .decode = DecodeHeif,
    .encode =
        [](const DecodedImage& image, const WriteSettings& settings, const ProgressFn& progress) {
            return EncodeAvif(image, {.quality = settings.quality, .lossless = settings.lossless},
                              progress);
        },
    .lowestQuality = 0,
    .highestQuality = 100,
    .hasLossless = true};
} // namespace imaging

class XIMAGE3_API THEIFImage : public TCodecImage<imaging::HeifImageCodec> {};

} // namespace ximage3
