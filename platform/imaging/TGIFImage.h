// GIF pictures, read and written through giflib (GifCodec.h): the first frame of a file; a
// picture is written as one frame of palette indexes.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <span>

namespace ximage3 {

class XIMAGE3_API TGIFImage : public TImageGraphic {
public:
    // True for bytes that begin with "GIF87a" or "GIF89a".
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

protected:
    const char* FormatName() const override { return "GIF"; }
    imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                 const imaging::DecodeLimits& limits,
                                 const imaging::ProgressFn& progress) const override;
    // A true-colour picture (one assigned from a deeper bitmap or another format) is first
    // reduced to 256 colours as TBitmap::SetPixelFormat(pf8bit) reduces a bitmap, alpha
    // composed onto the background colour.
    std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                     const imaging::ProgressFn& progress) const override;
};

} // namespace ximage3
