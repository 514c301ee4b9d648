// TIFF files through libtiff: the reader gives palette and grey pictures their indexes exactly
// and the rest as true colour, turned as the file's orientation says; the writer writes a
// palette picture's indexes and colours exactly.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin as a TIFF file, "II*\0" or "MM\0*" (or a BigTIFF's "II+\0",
// "MM\0+").
XIMAGE3_API bool HasTiffSignature(std::span<const std::uint8_t> firstBytes);

// Decodes the first page of a TIFF file (a file of several pages is read as its first), in
// strips or tiles, with any compression libtiff reads (none, LZW, Deflate, PackBits, JPEG, and
// more):
//   - palette pictures of 1, 2, 4 or 8 bits as Indexed8 with the file's colour map (its 16-bit
//     values taken to their high byte);
//   - greys of 1, 2, 4 or 8 bits (black or white as 0) as Indexed8 over 256 greys, index g for
//     grey g scaled to 8 bits; 16-bit greys rounded to the nearest of those;
//   - RGB as Rgb24 and with an alpha sample as Rgba32 (premultiplied alpha taken back out);
//     grey with alpha as Rgba32; CMYK as Rgb24 ((255 - c)(255 - k) / 255 for red, and so on);
//     16-bit samples rounded to 8 bits;
//   - anything else libtiff can make RGBA of (YCbCr, planes stored apart, CIE L*a*b*, ...)
//     as Rgba32 through it;
//   - turned or mirrored as the orientation tag says (1 to 8, as EXIF's).
// Raises EInvalidGraphic with a Reason (libtiff's own message where it refuses) for a file that
// is not valid or is cut short, or a picture larger than the limits, which are checked from the
// first page's tags before the pixels are allocated (libtiff's own allocations are capped at
// the bytes' limit too).
XIMAGE3_API DecodedImage DecodeTiff(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                    const ProgressFn& progress);

// Encodes a picture in Deflate-compressed strips: Indexed8 as a palette TIFF at the fewest of 1,
// 2, 4 or 8 bits that hold its palette (the colour map padded with black to 2, 4, 16 or 256
// entries; TIFF palettes have no alpha, so the entries' alpha and the transparent index are not
// written); Rgb24 as RGB and Rgba32 as RGB with unassociated alpha, 8 bits a sample. (The
// graphic, TTIFFImage, writes palette pictures only: true colour is first reduced.) Raises
// EInvalidGraphicOperation for an inconsistent or empty picture.
XIMAGE3_API std::vector<std::uint8_t> EncodeTiff(const DecodedImage& image,
                                                 const ProgressFn& progress);

} // namespace ximage3::imaging
