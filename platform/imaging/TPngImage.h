// PNG pictures (Portable Network Graphics), read and written through libspng (PngCodec.h).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// PNG's codec as its graphic uses it.
inline constexpr ImageCodec PngImageCodec{.name = "PNG",
                                          .recognizes = HasPngSignature,
                                          .decode = DecodePng,
                                          .encode = WithoutSettings<EncodePng>};
} // namespace imaging

class XIMAGE3_API TPngImage : public TCodecImage<imaging::PngImageCodec> {};

} // namespace ximage3
