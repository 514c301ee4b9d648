// RotateBmp in 64-bit fixed point, one pixel at a time, with the guard band argued in
// RotateBmp.cpp. Plain C++: on x86-64 this is the path for processors without AVX2, and it is the
// path everywhere else.
#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int64_t rows = g.rows, cols = g.cols;
    const int shift = g.fx64.shift;
    const std::int64_t c = g.fx64.cos, s = g.fx64.sin, band = g.fx64.threshold;
    const std::int64_t fraction = (std::int64_t{1} << shift) - 1;
    const std::int64_t x0 = 1 - cols + g.wc;
    for (std::int32_t r = 0; r < g.rows; ++r) {
        const Span span = ColumnSpan(g, r);
        std::int64_t ku, kv;
        FixedRowSums(g, r, ku, kv);
        std::uint8_t* out = dst[r];
        for (std::int32_t k = span.begin; k < span.end; ++k) {
            const std::int64_t x = x0 + k;
            const std::int64_t u = ku + x * c; // exact, see RotateBmp.cpp
            const std::int64_t v = kv - x * s;
            if ((u & fraction) < band || (v & fraction) < band) {
                RotateExactSpan(g, src, out, r, k, k + 1);
                continue;
            }
            const std::int64_t col = u >> shift; // floor
            const std::int64_t row = v >> shift;
            if (row < 0 || row >= rows || col < 0 || col >= cols) continue;
            out[k] = src[row][col];
        }
    }
}

} // namespace raster::detail
