// PNG pictures (Portable Network Graphics), read and written through libspng (PngCodec.h).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <span>

namespace ximage3 {

class XIMAGE3_API TPngImage : public TImageGraphic {
public:
    // True for bytes that begin with the PNG signature.
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

protected:
    const char* FormatName() const override { return "PNG"; }
    imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                 const imaging::DecodeLimits& limits,
                                 const imaging::ProgressFn& progress) const override;
    std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                     const imaging::ProgressFn& progress) const override;
};

} // namespace ximage3
