// What the canvas, the display and the graphics' readers reach of a TBitmap beyond its public
// interface: the picture itself and the draws it keeps as indexes. Private to the class library.
// Defined with TBitmap (TBitmap.cpp), so that this header, which the canvas includes, needs none of
// TBitmap's.
#pragma once

#include "platform/graphics/detail/BitmapImage.h"

#include <cstdint>
#include <memory>

namespace ximage3 {

class TBitmap;

class BitmapAccess {
public:
    // The picture itself, to read. Writes go through TBitmap::WritablePixels, which may first
    // replace it with a private copy.
    static const BitmapImage& Image(const TBitmap& bitmap);
    // For the canvas: storage for a draw over the whole of a bitmap that defers draws
    // (TBitmap::SetDeferDraws), which fills every row and the table; the picture is made
    // private first. Null when the bitmap does not defer draws, or cannot now.
    static DeferredIndexes* DeferDraw(TBitmap& bitmap);
    // The pending draw's indexes, or null when the pixel memory holds the pixels.
    static const DeferredIndexes* DeferredDraw(const TBitmap& bitmap);
    // For a reader filling a bitmap: the bitmap takes the picture; its first row, or null
    // when the picture has no pixels.
    static std::uint8_t* Take(TBitmap& bitmap, std::shared_ptr<BitmapImage> image);
};

} // namespace ximage3
