// What the readers do with a file that ends early, when they are asked to read it as far as it
// goes: the rows that were not read become transparent, in whatever layout the picture has.
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <functional>

namespace ximage3::imaging::detail {

// Marks `image` as cut short after `rowsRead` of its rows, and makes every row for which
// `wasRead` says false transparent: zero in an Rgba32 picture; an Rgb24 picture becomes Rgba32,
// opaque where read; an Indexed8 picture takes its transparent index there, a new fully
// transparent palette entry when it has none and the palette has room (a full palette without
// one keeps index 0 there, opaque). Without `wasRead`, the rows from `rowsRead` on are the
// missing ones.
void MarkTruncated(DecodedImage& image, int rowsRead,
                   const std::function<bool(int row)>& wasRead = {});

} // namespace ximage3::imaging::detail
