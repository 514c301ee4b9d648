// The EXIF orientation of a picture (tag 0x0112): how the stored rows must be turned or mirrored
// to stand as the camera saw them.
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>

namespace ximage3::imaging::detail {

// The orientation 1 to 8 of an EXIF block as a JPEG's APP1 segment holds it ("Exif\0\0" and a
// TIFF structure), read through libexif; 1 (as stored) when there is none or it is not valid.
int ReadExifOrientation(std::span<const std::uint8_t> app1);

// The picture as viewers show it for `orientation`: 2 mirrors the rows, 3 turns half a turn,
// 4 mirrors top and bottom, 5 transposes, 6 turns a quarter clockwise, 7 transposes across the
// other diagonal, 8 turns a quarter anticlockwise. 5 to 8 swap the width and the height; 1 and
// values out of range give the picture unchanged.
DecodedImage ApplyExifOrientation(DecodedImage image, int orientation);

// The same turn a band of rows at a time, as a reader gives them, with no second copy of the
// picture: rows `top` to `top + count - 1` of a stored picture of storedWidth x storedHeight
// (at `rows`, storedWidth pixels each, no padding) are written where `orientation` puts them in
// `target`, which has the turned size and its pixels allocated.
void PlaceStoredRows(const std::uint8_t* rows, int top, int count, int storedWidth,
                     int storedHeight, int orientation, DecodedImage& target);

} // namespace ximage3::imaging::detail
