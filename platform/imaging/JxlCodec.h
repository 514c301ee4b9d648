// JPEG XL files through libjxl: still pictures and an animation's first frame, lossy or
// lossless, grey or colour, with alpha; and JPEG XL written through libjxl's encoder.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin as a JPEG XL file does: the bare codestream's two bytes FF 0A, or
// the twelve bytes of the container's signature box.
XIMAGE3_API bool HasJxlSignature(std::span<const std::uint8_t> firstBytes);

// Reads a whole JPEG XL file: grey without alpha as Indexed8 over 256 greys, colour (and grey
// with alpha) as Rgb24, or Rgba32 with alpha, which libjxl gives unpremultiplied; samples of
// more than 8 bits (and a lossy file's) as libjxl rounds them to 8 bits; turned as its
// orientation field says (libjxl applies it); an animation's first frame as shown. Raises
// EInvalidGraphic with a Reason for a file that ends early or is corrupt, or (EPictureTooLarge)
// is larger than `limits`, checked from the header before anything is allocated.
XIMAGE3_API DecodedImage DecodeJxl(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                   const ProgressFn& progress = {});

// How EncodeJxl writes: lossy at a quality, or lossless.
struct JxlWriteOptions {
    // 0 (smallest) to 100 (best), cjxl's scale (90 is a distance of 1.0); unused when lossless.
    int quality = 90;
    bool lossless = false; // every pixel kept exactly
};

// Writes a JPEG XL file of one picture, 8 bits a sample, sRGB: a picture of greys (each index
// the grey of its value, as DecodeJxl gives one) as grey, so it comes back the same; other
// palette pictures as their colours (with alpha when an entry is not opaque or there is a
// transparent index), so they come back as true colour. Raises EInvalidGraphicOperation for an
// empty or inconsistent picture or a quality out of range.
XIMAGE3_API std::vector<std::uint8_t> EncodeJxl(const DecodedImage& image,
                                                const JxlWriteOptions& options,
                                                const ProgressFn& progress = {});

} // namespace ximage3::imaging
