#include "raster/detail/rotate.h"

#include <cmath>

namespace raster::detail {

// The sine and cosine come from the maths library's long double functions (sinl, cosl), not
// from the x87 fsincos instruction: the library reduces the argument with a long enough pi and
// gives the same bits on every x86-64 processor, where fsincos results vary with the argument's
// size and between processor makers. Kept out of line, in a file of its own, so that no caller
// can have a constant angle folded at compile time with other last bits.
SinCos AngleSinCos(double angle) {
    const long double a = angle;
    return SinCos{std::sin(a), std::cos(a)};
}

} // namespace raster::detail
