// HEIF files (HEIC from phones, AVIF from the web) through libheif: the primary picture, turned
// as the file says, with alpha, 10 and 12-bit samples rounded to 8 bits; and AVIF written
// through libheif's AV1 encoder where the libheif at hand has one.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin with an ISO media "ftyp" box whose major or compatible brands name
// a HEIF picture: HEIC ("heic", "heix", "mif1", ...) or AVIF ("avif", "avis").
XIMAGE3_API bool HasHeifSignature(std::span<const std::uint8_t> firstBytes);

// Reads the primary picture of a whole HEIF file: Rgba32 when it has alpha (premultiplied alpha
// is undone), else Rgb24; samples of more than 8 bits rounded to the nearest 8-bit value.
// The turns and mirrors the file declares for the picture (its irot and imir properties) are
// applied by libheif, and its crop; the EXIF orientation is applied only when the file declares
// neither, since writers that declare them give the same turn again in EXIF. Raises
// EInvalidGraphic with a Reason for a file that is truncated, corrupt, of a codec this libheif
// has no decoder for, or (EPictureTooLarge) larger than `limits`, checked before decoding.
XIMAGE3_API DecodedImage DecodeHeif(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                    const ProgressFn& progress = {});

// True when this libheif can write AVIF (it has an AV1 encoder; Debian 12's has libaom's).
XIMAGE3_API bool CanWriteAvif();

// How EncodeAvif writes: lossy at a quality, or lossless.
struct AvifWriteOptions {
    int quality = 90;      // 0 (smallest) to 100 (best), libheif's scale; unused when lossless
    bool lossless = false; // every pixel kept exactly, in full-resolution RGB
};

// Writes an AVIF file of one picture, 8 bits a sample: palette pictures as their colours (with
// alpha when an entry is not opaque or there is a transparent index), so they come back as true
// colour. Raises EInvalidGraphicOperation for an empty or inconsistent picture, a quality out
// of range, or when this libheif has no AV1 encoder (CanWriteAvif).
XIMAGE3_API std::vector<std::uint8_t> EncodeAvif(const DecodedImage& image,
                                                 const AvifWriteOptions& options,
                                                 const ProgressFn& progress = {});

// The open dialog's description of the format: "HEIF and AVIF images", said read only when
// this libheif cannot write AVIF.
XIMAGE3_API std::string HeifDescription();

} // namespace ximage3::imaging
