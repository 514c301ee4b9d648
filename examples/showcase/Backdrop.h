// The backdrop of the showcase's working area: a palette index the picture leaves free, which
// RotateBmp leaves alone wherever no pixel of the picture lands, so that every pixel of the
// working area tells whether it is the picture's. Shown in the window's background colour and
// written as transparent (or in that colour) by Save.
#pragma once

#include "platform/graphics/TBitmap.h"
#include "platform/imaging/DecodedImage.h"

#include <memory>

namespace showcase {

using namespace ximage3;

// An index of the 8-bit picture that no pixel uses, the highest there is. When every index is
// used and `mayMerge` (the picture's colours came from a reduction, so they are not the file's
// own), the least used index is merged into the colour nearest to it, and is then free.
// -1 when none is free and none may be made so: a picture of 256 exact colours stays exact.
// With `inside` (an 8-bit bitmap of the same size), only the pixels where it is not 0 count.
int FreeIndex(TBitmap& picture, bool mayMerge, TBitmap* inside = nullptr);

// Gives palette entry `index` of the bitmap the colour; the pixels keep their indexes.
void SetPaletteEntry(TBitmap& bitmap, int index, TColor color);

// Which pixels of a picture as read are not fully transparent: an 8-bit bitmap of its size, 1
// there and 0 on the clear ones; null when none is clear.
std::unique_ptr<TBitmap> OpaquePixels(const imaging::DecodedImage& image);

// True when a pixel of the 8-bit bitmap has the index.
bool UsesIndex(TBitmap& bitmap, int index);

// The bitmap made width x height, in squares of CheckSize of the two greys.
void PaintCheckerboard(TBitmap& bitmap, int width, int height);

// The smallest rectangle (Left, Top from the top left) of the 8-bit bitmap that holds every
// pixel not of index `backdrop`; empty (0 x 0) when there is none.
TRect BoundsWithout(TBitmap& bitmap, int backdrop);

// The rectangle of the 8-bit bitmap as a bitmap of its own, with its palette.
std::unique_ptr<TBitmap> Cropped(TBitmap& bitmap, const TRect& rect);

// The pixels of the 8-bit bitmap where `inside` (of its size) is 0 given the index.
void FillOutside(TBitmap& bitmap, TBitmap& inside, int index);

// A part of the turned picture with the mask of the same part (0 outside the picture), as
// written where the picture leaves no index free. For a format of palettes: the least used
// colour merged into its nearest, and its index the transparent one, around the picture.
std::unique_ptr<TBitmap> ClearAroundIndexed(TBitmap& part, TBitmap& inside);
// For a format of true colour with alpha: the picture's colours, fully transparent around it.
imaging::DecodedImage ClearAround(TBitmap& part, TBitmap& inside);
// For a format without transparency: 24 bits, the background colour around the picture.
std::unique_ptr<TBitmap> OnBackdrop(TBitmap& part, TBitmap& inside);

} // namespace showcase
