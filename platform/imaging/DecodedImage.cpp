/*
 * Throws at the first mismatch between a picture's size, pixel bytes and palette; EncodeGif runs
 * it before reading rows or colours.
 */
#include "platform/imaging/DecodedImage.h"

#include "platform/core/Exception.h"

#include <algorithm>

namespace ximage3 {

using imaging::DecodedImage;
using imaging::Layout;

void CheckDecodedImage(const DecodedImage& image) {
    if (image.width < 0 || image.height < 0 || (image.width == 0) != (image.height == 0))
        throw EInvalidGraphicOperation("Invalid picture size");
    if (image.pixels.size() != image.Stride() * std::size_t(image.height))
        throw EInvalidGraphicOperation("Picture pixels do not fit its size");
    if (image.layout != Layout::Indexed8) return;
    // Must come before max_element, which returns end() when there are no pixels; an empty picture
    // may also lack a palette.
    if (image.Empty()) return;
    if (image.palette.empty() || image.palette.size() > 256)
        throw EInvalidGraphicOperation("A palette picture needs 1 to 256 colours");
    // The int cast keeps -1 (no transparent colour) from becoming a huge unsigned number and
    // throwing.
    if (image.transparentIndex >= int(image.palette.size()))
        throw EInvalidGraphicOperation("Transparent index outside the palette");
    const auto highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (highest >= image.palette.size())
        throw EInvalidGraphicOperation("Pixel index outside the palette");
}

} // namespace ximage3
