#include "raster/detail/rotate.h"

#include <cmath>

namespace ximage3::raster::detail {

// The sine and cosine come from the maths library's long double functions (sinl, cosl), not
// from the x87 fsincos instruction: the library reduces the argument with enough bits of pi and
// its results do not depend on the processor model, while fsincos reduces with a 66-bit pi, loses
// accuracy as the argument grows and differs from the library in the last bits at many angles.
// Kept out of line, in a file of its own, so that no caller can have a constant angle folded at
// compile time with other last bits.
SinCos AngleSinCos(double angle) {
    const long double a = angle;
    return SinCos{std::sin(a), std::cos(a)};
}

} // namespace ximage3::raster::detail
