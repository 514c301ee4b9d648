// TIFF pictures, read through libtiff and written as palette TIFF (TiffCodec.h).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TCodecImage.h"
#include "platform/imaging/TiffCodec.h"

namespace ximage3 {

namespace imaging {
// TIFF's codec as its graphic uses it: a true-colour picture is reduced to 256 colours before
// it is written.
inline constexpr ImageCodec TiffImageCodec{.name = "TIFF",
                                           .recognizes = HasTiffSignature,
                                           .decode = DecodeTiff,
                                           .encode = WithoutSettings<EncodeTiff>,
                                           .palettesOnly = true};
} // namespace imaging

class XIMAGE3_API TTIFFImage : public TCodecImage<imaging::TiffImageCodec> {};

} // namespace ximage3
