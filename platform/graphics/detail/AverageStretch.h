// The smooth stretch of the canvas (smAverage): where a picture is drawn smaller than it is, each
// target pixel takes the mean colour of the source pixels under it. Private to the class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/detail/BitmapImage.h"

namespace ximage3 {

// Draws the part `from` of `source` (any format; inside it) scaled to the rectangle `rect` of
// the 24- or 32-bit `target` (its rows written, the picture itself unchanged), writing only the
// part `clip` of it (inside both `rect` and the target). Along an axis where `rect` is smaller than
// `from`, target pixel d covers the source pixels from floor(d * n / m) up to floor((d + 1) * n /
// m) (n source, m target pixels, so that every source pixel counts once); along one where it is as
// large or larger, the source pixel under its centre. Each target pixel is the rounded mean of the
// colours of the pixels it covers. A large draw is shared out to the worker pool.
void AverageStretch(const BitmapImage& source, const TRect& from, const TRect& rect,
                    const TRect& clip, const BitmapImage& target);

} // namespace ximage3
