// Windows icons and cursors (ICO, CUR), read and written by hand (IcoCodec.h).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/IcoCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// The icon's codec as its graphic uses it.
inline constexpr ImageCodec IcoImageCodec{.name = "ICO",
                                          .recognizes = HasIcoSignature,
                                          .decode = DecodeIco,
                                          .encode = WithoutSettings<EncodeIco>};
} // namespace imaging

class XIMAGE3_API TIconImage : public TCodecImage<imaging::IcoImageCodec> {};

} // namespace ximage3
