// JPEG pictures as a graphic of the class library (JpegCodec.h reads and writes them).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <span>

namespace ximage3 {

class XIMAGE3_API TJPEGImage : public TImageGraphic {
public:
    // A JPEG file's first bytes: the start-of-image marker and the next marker's first byte.
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

    // The quality SaveToFile writes at, 1 (smallest) to 100 (best); 90 unless set. Another value
    // raises EInvalidGraphicOperation and keeps the current one.
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int quality);

protected:
    const char* FormatName() const override { return "JPEG"; }
    imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                 const imaging::DecodeLimits& limits,
                                 const imaging::ProgressFn& progress) const override;
    std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                     const imaging::ProgressFn& progress) const override;

private:
    int quality_ = 90;
};

} // namespace ximage3
