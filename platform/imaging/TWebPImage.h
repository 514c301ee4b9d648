// WebP pictures as a graphic of the class library (WebpCodec.h reads and writes them).
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <span>

namespace ximage3 {

class XIMAGE3_API TWebPImage : public TImageGraphic {
public:
    // "RIFF", a size and "WEBP".
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

    // The lossy quality SaveToFile writes at, 0 (smallest) to 100 (best); 90 unless set, as
    // TJPEGImage's. Another value raises EInvalidGraphicOperation and keeps the current one.
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int quality);

    // Written lossless instead of lossy; false unless set. Palette pictures are written lossless
    // either way, and read back as true colour.
    bool Lossless() const { return lossless_; }
    void SetLossless(bool lossless) { lossless_ = lossless; }

protected:
    const char* FormatName() const override { return "WebP"; }
    imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                 const imaging::DecodeLimits& limits,
                                 const imaging::ProgressFn& progress) const override;
    std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                     const imaging::ProgressFn& progress) const override;

private:
    int quality_ = 90;
    bool lossless_ = false;
};

} // namespace ximage3
