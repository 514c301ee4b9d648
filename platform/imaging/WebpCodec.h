// WebP files through libwebp: still pictures lossy or lossless, with or without alpha, and the
// first frame of an animation.
#pragma once

#include "platform/core/Api.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ximage3::imaging {

// True when the bytes begin as a WebP file does: "RIFF", a size, "WEBP".
XIMAGE3_API bool HasWebpSignature(std::span<const std::uint8_t> firstBytes);

// Reads a whole WebP file: Rgba32 when it has alpha, else Rgb24. An animation gives its first
// frame as shown (on the canvas, composed by libwebp), as Rgba32. Raises EInvalidGraphic (with a
// Reason) for a file that is not a WebP, ends early or is corrupt (its RIFF container is checked
// whole by libwebp's demuxer before decoding: no junk chunk is let by), or larger than `limits`,
// whose size (a VP8X file's canvas) is checked before anything is allocated.
XIMAGE3_API DecodedImage DecodeWebp(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                                    const ProgressFn& progress = {});

// How EncodeWebp writes: lossy at a quality, or lossless.
struct WebpWriteOptions {
    // Lossy quality, 0 (smallest) to 100 (best), libwebp's scale; not used when lossless.
    int quality = 90;
    // Lossless, every pixel kept exactly (also the colour under transparent pixels).
    bool lossless = false;
};

// Writes a still WebP. Palette pictures are always written lossless, so that they keep their
// colours exactly (WebP has no palette pictures of its own: they read back as true colour, with
// alpha when the palette has transparent entries or a transparent index). Raises
// EInvalidGraphicOperation for an empty or inconsistent picture, one wider or higher than WebP's
// 16383 pixels, or options out of range.
XIMAGE3_API std::vector<std::uint8_t> EncodeWebp(const DecodedImage& image,
                                                 const WebpWriteOptions& options,
                                                 const ProgressFn& progress = {});

} // namespace ximage3::imaging
