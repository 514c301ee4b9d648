// Where the picture lies in the working area, for a picture that leaves no palette index free
// for the backdrop: a byte a pixel, 1 on the picture and 0 around it, turned with the picture by
// the same RotateBmp, so that it covers exactly the pixels the turn wrote. The view draws the
// backdrop where it says 0, and Save writes those pixels transparent.
#pragma once

#include "platform/graphics/TBitmap.h"

#include <cstdint>
#include <vector>

namespace showcase {

using namespace ximage3;

class PictureMask {
public:
    // For a working area of width x height holding a picture of pictureWidth x pictureHeight in
    // its middle, at `left`, `top` from the top left (as the source holds it).
    void SetUp(int width, int height, int left, int top, int pictureWidth, int pictureHeight);
    // No mask: the picture has a backdrop index of its own.
    void Clear();
    bool Empty() const { return sourceRows_.empty(); }

    // The mask turned to the angle, as RotateBmpParallel turns the picture.
    void Turn(double radians);
    // The turned mask: an 8-bit bitmap of the working area's size, its index 0 in the
    // background colour and index 1 transparent, so that drawn over the turned picture it
    // covers what lies outside.
    TBitmap& Turned() { return turned_; }

private:
    std::vector<std::uint8_t> source_;
    std::vector<std::uint8_t*> sourceRows_; // bottom row first, as the row tables have them
    std::vector<std::uint8_t*> turnedRows_;
    TBitmap turned_;
};

} // namespace showcase
