// JPEG pictures as a graphic of the class library (JpegCodec.h reads and writes them), written
// at a CompressionQuality of 1 (smallest) to 100 (best).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// JPEG's codec as its graphic uses it, with a quality of 1 to 100.
inline constexpr ImageCodec JpegImageCodec{
    .name = "JPEG",
    .recognizes = HasJpegSignature,
    .decode = DecodeJpeg,
    .encode =
        [](const DecodedImage& image, const WriteSettings& settings, const ProgressFn& progress) {
            return EncodeJpeg(image, settings.quality, progress);
        },
    .lowestQuality = 1,
    .highestQuality = 100};
} // namespace imaging

class XIMAGE3_API TJPEGImage : public TCodecImage<imaging::JpegImageCodec> {};

} // namespace ximage3
