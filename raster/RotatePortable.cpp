// RotateBmp in 64-bit fixed point, one pixel at a time, with the guard band argued in
// GuardBand.cpp, in bands and tiles. Plain C++: on x86-64 this is the path for processors without
// AVX2, and it is the path everywhere else.
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <cstdint>

namespace raster::detail {

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int64_t rows = g.rows, cols = g.cols;
    const int shift = g.fx64.shift;
    const std::int64_t c = g.fx64.cos, s = g.fx64.sin, band = g.fx64.threshold;
    const std::int64_t fraction = (std::int64_t{1} << shift) - 1;
    const std::int64_t x0 = 1 - cols + g.wc;
    VisitTiles<1, 1>(
        g, [&](std::int32_t r, const RowPlan& plan, std::int32_t begin, std::int32_t end) {
            std::uint8_t* out = dst[r];
            for (std::int32_t k = begin; k < end; ++k) {
                const std::int64_t x = x0 + k;
                const std::int64_t u = plan.ku + x * c; // exact, see GuardBand.cpp
                const std::int64_t v = plan.kv - x * s;
                if ((u & fraction) < band || (v & fraction) < band) {
                    RotateExactSpan(g, src, out, r, k, k + 1);
                    continue;
                }
                const std::int64_t col = u >> shift; // floor
                const std::int64_t row = v >> shift;
                if (row < 0 || row >= rows || col < 0 || col >= cols) continue;
                out[k] = src[row][col];
            }
        });
}

} // namespace raster::detail
