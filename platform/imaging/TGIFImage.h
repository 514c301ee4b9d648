// GIF pictures, read and written through giflib (GifCodec.h): the first frame of a file; a
// picture is written as one frame of palette indexes. A true-colour picture (one assigned from
// a deeper bitmap or another format) is first reduced to 256 colours as
// TBitmap::SetPixelFormat(pf8bit) reduces a bitmap, alpha composed onto the background colour.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/TCodecImage.h"

namespace ximage3 {

namespace imaging {
// GIF's codec as its graphic uses it; its writer takes palette pictures only.
inline constexpr ImageCodec GifImageCodec{.name = "GIF",
                                          .recognizes = HasGifSignature,
                                          .decode = DecodeGif,
                                          .encode = WithoutSettings<EncodeGif>,
                                          .palettesOnly = true};
} // namespace imaging

class XIMAGE3_API TGIFImage : public TCodecImage<imaging::GifImageCodec> {};

} // namespace ximage3
