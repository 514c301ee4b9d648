// Netpbm pictures (PBM, PGM, PPM), read and written by hand (PnmCodec.h).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/PnmCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// PNM's codec as its graphic uses it.
inline constexpr ImageCodec PnmImageCodec{.name = "PNM",
                                          .recognizes = HasPnmSignature,
                                          .decode = DecodePnm,
                                          .encode = WithoutSettings<EncodePnm>};
} // namespace imaging

class XIMAGE3_API TPNMImage : public TCodecImage<imaging::PnmImageCodec> {};

} // namespace ximage3
