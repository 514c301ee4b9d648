// PNG files through libspng: the reader gives palette pictures their indexes and palette
// exactly, greys as indexes of 256 greys, the rest as true colour; the writer keeps a palette
// picture's indexes and palette exactly.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin with the eight bytes every PNG file begins with.
XIMAGE3_API bool HasPngSignature(std::span<const std::uint8_t> firstBytes);

// Decodes a whole PNG file:
//   - palette pictures (1, 2, 4, 8 bits) as Indexed8 with the file's palette, tRNS giving the
//     entries' alpha; a single fully transparent entry is also the transparent index;
//   - greys (1 to 16 bits) as Indexed8 over 256 greys, index g for grey g scaled to 8 bits;
//   - grey with alpha, RGBA, and RGB or grey with a tRNS colour as Rgba32; RGB as Rgb24;
//   - 16-bit channels rounded to 8 bits; interlaced files deinterlaced.
// Gamma and colour-space chunks (gAMA, cHRM, sRGB, iCCP) are ignored: the samples are taken as
// they are, as the rest of the class library takes its bitmaps' colours.
// Raises EInvalidGraphic with a Reason for a file that is truncated or corrupt (a CRC error in
// a critical chunk, no IEND) or larger than the limits, which are checked from IHDR before the
// pixels are allocated. With limits.readTruncated, a file that ends early (not interlaced) gives
// the rows it holds, also those of an IDAT chunk it ends inside; such a file is read without
// checking the CRCs of its critical chunks, as the last one has none.
XIMAGE3_API DecodedImage DecodePng(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                   const ProgressFn& progress);

// Encodes a picture: Indexed8 as a palette PNG at the smallest bit depth that holds the
// palette, with tRNS when an entry is not opaque (the transparent index counts as fully
// transparent); Rgb24 as RGB and Rgba32 as RGBA, 8 bits a channel. zlib's default level (6):
// a 4000 x 3000 photo takes 3 s and 7.3 MB, against 26 s and 6.8 MB at level 9 and 0.9 s and
// 9.0 MB at level 1. Raises EInvalidGraphicOperation for an inconsistent or empty picture.
XIMAGE3_API std::vector<std::uint8_t> EncodePng(const DecodedImage& image,
                                                const ProgressFn& progress);

} // namespace ximage3::imaging
