// Netpbm pictures (PBM, PGM, PPM: "P1" to "P6"), read and written by hand: the header is a few
// numbers in text and the pixels follow as text or as bytes.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin with "P1" to "P6" and a space or a comment. A weak signature: two
// letters another format's file may begin with, so PNM is asked last.
XIMAGE3_API bool HasPnmSignature(std::span<const std::uint8_t> firstBytes);

// Decodes the first picture of a PNM file:
//   - bitmaps (P1 text, P4 packed bits; 1 is black) as Indexed8 over 256 greys, 0 and 255;
//   - greys (P2 text, P5 bytes) as Indexed8 over 256 greys, index g for grey g;
//   - colours (P3 text, P6 bytes) as Rgb24;
//   - samples scaled from the file's maximum (1 to 65535; two bytes, high first, above 255) to
//     0..255, rounded to the nearest.
// Raises EInvalidGraphic with a Reason for a header that is not valid, a sample above the
// maximum, pixels that end early, or a picture larger than the limits, which are checked from
// the header (and against the bytes the file has left) before the pixels are allocated.
XIMAGE3_API DecodedImage DecodePnm(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                   const ProgressFn& progress);

// Encodes a picture as bytes, 8 bits a sample: a palette picture whose colours are all greys as
// P5 (each pixel its grey), anything else as P6. Alpha (Rgba32, or a palette entry's) is
// composed onto white, as PNM has none. Raises EInvalidGraphicOperation for an inconsistent or
// empty picture.
XIMAGE3_API std::vector<std::uint8_t> EncodePnm(const DecodedImage& image,
                                                const ProgressFn& progress);

} // namespace ximage3::imaging
