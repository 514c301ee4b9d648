// JPEG files through libjpeg-turbo, with the EXIF orientation read through libexif.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin as a JPEG file does (a start-of-image marker and another marker).
XIMAGE3_API bool HasJpegSignature(std::span<const std::uint8_t> firstBytes);

// Reads a whole JPEG file: baseline, progressive or arithmetic-coded, any subsampling. Grey
// pictures become Indexed8 over 256 greys in order (the index is the grey value); colour, CMYK and
// YCCK pictures become Rgb24 (Adobe's CMYK as Photoshop writes it, inverted, is understood). The
// EXIF orientation is applied, so the picture comes out standing as viewers show it; 5 to 8 swap
// the width and the height. Raises EInvalidGraphic (with a Reason) for a file that is not a JPEG,
// that ends early or whose data is corrupt (a truncated file is refused, never padded with grey),
// a 12-bit picture, or one larger than `limits`, whose size is checked from the frame header
// before anything is allocated.
XIMAGE3_API DecodedImage DecodeJpeg(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                    const ProgressFn& progress = {});

// Writes a baseline JPEG at `quality` (1 to 100, libjpeg's scale): true colour as YCbCr 4:2:0, a
// palette picture whose palette is 256 greys in order as a grey JPEG, other palette pictures as
// their colours. JPEG has no alpha: Rgba32 pixels are composed onto white. Raises
// EInvalidGraphicOperation for a quality out of range or an empty or inconsistent picture.
XIMAGE3_API std::vector<std::uint8_t> EncodeJpeg(const DecodedImage& image, int quality,
                                                 const ProgressFn& progress = {});

} // namespace ximage3::imaging
