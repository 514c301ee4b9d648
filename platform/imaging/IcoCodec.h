// Windows icons and cursors (ICO and CUR), read and written by hand: a directory of pictures of
// several sizes, each a PNG file or a bitmap without its file header whose height counts a mask
// of one bit a pixel after the colours.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin as an icon's or a cursor's directory: reserved 0, type 1 (icon) or
// 2 (cursor), at least one entry, and the first entry's reserved byte 0.
XIMAGE3_API bool HasIcoSignature(std::span<const std::uint8_t> firstBytes);

// Decodes the largest picture of an icon or cursor (the most pixels, then the most bits a
// pixel, as the directory gives them):
//   - a PNG entry as DecodePng reads it;
//   - a bitmap entry of 1, 4 or 8 bits as Indexed8 with its colour table; pixels its mask makes
//     transparent take an entry added to the palette (black, alpha 0) as the transparent index,
//     or the picture becomes Rgba32 when the palette is full;
//   - 24 bits as Rgb24, or Rgba32 where the mask makes pixels transparent;
//   - 32 bits as Rgba32 with its alpha, or with the mask's when every alpha is 0 (older icons).
// A cursor's hot spot is not kept. Raises EInvalidGraphic with a Reason for a directory or an
// entry that is not valid or lies outside the file, or a picture larger than the limits, which
// are checked from the entry's header before its pixels are allocated.
XIMAGE3_API DecodedImage DecodeIco(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                   const ProgressFn& progress);

// Encodes a picture as an icon of one entry, a PNG file (EncodePng: a palette picture keeps its
// indexes, and alpha is kept); an icon (type 1) whatever the file's name, as a cursor's hot spot
// is not known. Raises EInvalidGraphicOperation for an inconsistent or empty
// picture, or one over 256 pixels a side, the most an icon's directory can say.
XIMAGE3_API std::vector<std::uint8_t> EncodeIco(const DecodedImage& image,
                                                const ProgressFn& progress);

} // namespace ximage3::imaging
