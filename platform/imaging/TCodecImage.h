// The graphic of a format whose codec (a reader, a writer and a signature check) is named once,
// as an imaging::ImageCodec: the format's class is then made from TCodecImage alone,
//
//   class XIMAGE3_API TPngImage : public TCodecImage<imaging::PngImageCodec> {};
//
// so that what reading, writing and telling the files apart mean is written here once, not in
// each format.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Exception.h"
#include "platform/imaging/DecodedImage.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ximage3 {

namespace imaging {

// What a writer may be told beyond the picture; a format without such settings ignores them.
struct XIMAGE3_API WriteSettings {
    int quality = 90;      // lossy quality, in the format's range
    bool lossless = false; // every pixel kept exactly
};

// A format's codec as TCodecImage uses it.
struct XIMAGE3_API ImageCodec {
    const char* name = ""; // in messages: "PNG"
    // True when a file beginning with these bytes is of the format.
    bool (*recognizes)(std::span<const std::uint8_t> firstBytes) = nullptr;
    // Reads a whole file; EInvalidGraphic with a Reason for anything not valid.
    DecodedImage (*decode)(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                           const ProgressFn& progress) = nullptr;
    // Writes a whole file.
    std::vector<std::uint8_t> (*encode)(const DecodedImage& image, const WriteSettings& settings,
                                        const ProgressFn& progress) = nullptr;
    // The writer takes palette pictures only: a true-colour one is first reduced to 256 colours.
    bool palettesOnly = false;
    // The range of CompressionQuality(); a format with lowestQuality > highestQuality has none.
    int lowestQuality = 1;
    int highestQuality = 0;
    // The format can be written lossless or lossy (Lossless()).
    bool hasLossless = false;
};

// The writer of a format with no settings, as ImageCodec::encode takes it.
template <std::vector<std::uint8_t> (*Write)(const DecodedImage&, const ProgressFn&)>
std::vector<std::uint8_t> WithoutSettings(const DecodedImage& image, const WriteSettings&,
                                          const ProgressFn& progress) {
    return Write(image, progress);
}

} // namespace imaging

template <const imaging::ImageCodec& Codec>
class XIMAGE3_API TCodecImage : public TImageGraphic {
public:
    // The codec's signature check, for the picture registry (TGraphicClass.h).
    static bool Recognizes(std::span<const std::uint8_t> firstBytes) {
        return Codec.recognizes(firstBytes);
    }

    // The quality SaveToFile writes at, from the format's lowest (smallest file) to its highest
    // (best); 90 unless set. Another value raises EInvalidGraphicOperation and keeps the current
    // one. Only formats with a quality have these.
    int CompressionQuality() const requires(Codec.lowestQuality <= Codec.highestQuality) {
        return settings_.quality;
    }
    // Sets CompressionQuality(), checked against the format's range.
    void SetCompressionQuality(int quality) requires(Codec.lowestQuality <= Codec.highestQuality) {
        if (quality < Codec.lowestQuality || quality > Codec.highestQuality)
            throw EInvalidGraphicOperation(std::string(Codec.name) + " quality must be " +
                                           std::to_string(Codec.lowestQuality) + " to " +
                                           std::to_string(Codec.highestQuality) + ", not " +
                                           std::to_string(quality));
        settings_.quality = quality;
    }

    // Written lossless instead of lossy; false unless set. Only formats that can be either have
    // these.
    bool Lossless() const requires(Codec.hasLossless) { return settings_.lossless; }
    // Sets Lossless().
    void SetLossless(bool lossless) requires(Codec.hasLossless) { settings_.lossless = lossless; }

protected:
    // The codec's name.
    const char* FormatName() const override { return Codec.name; }
    // The codec's reader.
    imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                 const imaging::DecodeLimits& limits,
                                 const imaging::ProgressFn& progress) const override {
        return Codec.decode(file, limits, progress);
    }
    // The codec's writer with this graphic's settings, given a palette picture when it takes
    // only those.
    std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                     const imaging::ProgressFn& progress) const override {
        if (Codec.palettesOnly && image.layout != imaging::Layout::Indexed8)
            return Codec.encode(ReducedTo256Colours(image), settings_, progress);
        return Codec.encode(image, settings_, progress);
    }

private:
    imaging::WriteSettings settings_;
};

} // namespace ximage3
