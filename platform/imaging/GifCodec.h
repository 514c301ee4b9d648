// GIF files through giflib: the first frame of a file, with its colour map as the palette, and
// palette pictures written as single-frame files.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin with "GIF87a" or "GIF89a".
XIMAGE3_API bool HasGifSignature(std::span<const std::uint8_t> firstBytes);

// Decodes the first frame of a GIF file as Indexed8 on the logical screen: the frame's own
// colour map, else the global one, is the palette; the transparent index of the graphic control
// extension before the frame is kept as transparentIndex (its palette entry's alpha 0).
// Interlaced frames are put in row order. A frame smaller than the screen is placed at its
// offset; the rest of the screen holds the transparent index when there is one, else the
// screen's background index (0 when that is outside the palette). A frame reaching past the
// screen widens the picture to hold it rather than losing pixels. Raises EInvalidGraphic with
// a Reason for a truncated or corrupt file (LZW codes included: one the table does not hold
// yet is refused, not decoded as whatever it held before), one without a colour map, a pixel
// outside its colour map, or a screen larger than the limits (checked before anything of that size
// is allocated).
XIMAGE3_API DecodedImage DecodeGif(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                   const ProgressFn& progress);

// Encodes an Indexed8 picture as a GIF89a file of one frame: the palette as the global colour
// map, padded with black to a power of two, and a graphic control extension for the transparent
// index when there is one. Raises EInvalidGraphicOperation for a picture that is not Indexed8,
// empty or inconsistent.
XIMAGE3_API std::vector<std::uint8_t> EncodeGif(const DecodedImage& image,
                                                const ProgressFn& progress);

} // namespace ximage3::imaging
