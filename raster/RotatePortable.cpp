// RotateBmp in double, one pixel at a time, with the guard band argued in RotateBmp.cpp. Plain
// C++: on x86-64 this is the path for processors without AVX2, and it is the path everywhere else.
#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

// floor(t) for |t| < 2^31, by truncation and a correction for negative fractions.
inline std::int64_t FloorToInt(double t) {
    auto n = static_cast<std::int64_t>(t);
    if (static_cast<double>(n) > t) --n;
    return n;
}

} // namespace

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int64_t rows = g.rows, cols = g.cols;
    const double cd = g.d.cos, sd = g.d.sin, band = g.d.threshold;
    const double x0 = static_cast<double>(std::int64_t{1} - cols + g.wc);
    for (std::int32_t r = 0; r < g.rows; ++r) {
        const double y = static_cast<double>(std::int64_t{r} + 1 - rows + g.hc);
        const double ku = y * sd + g.d.biasU;
        const double kv = y * cd + g.d.biasV;
        std::uint8_t* out = dst[r];
        for (std::int32_t k = 0; k < g.cols; ++k) {
            const double x = x0 + k;
            const double u = x * cd + ku;
            const double v = kv - x * sd;
            const std::int64_t col = FloorToInt(u);
            const std::int64_t row = FloorToInt(v);
            if (u - static_cast<double>(col) < band || v - static_cast<double>(row) < band) {
                RotateExactSpan(g, src, out, r, k, k + 1);
                continue;
            }
            if (row < 0 || row >= rows || col < 0 || col >= cols) continue;
            out[k] = src[row][col];
        }
    }
}

} // namespace raster::detail
