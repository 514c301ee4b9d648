// RotateBmp in 64-bit fixed point, one pixel at a time, with the guard band argued in
// GuardBand.cpp, in bands and tiles. Plain C++: on x86-64 this is the path for processors without
// AVX2, and it is the path everywhere else.
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <algorithm>
#include <cstdint>

namespace raster::detail {

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int64_t rows = g.rows, cols = g.cols;
    const int shift = g.fx64.shift;
    const std::int64_t c = g.fx64.cos, s = g.fx64.sin;
    // The fraction bits from log2(threshold) up: all zero within the band (a power of two).
    const std::uint64_t high =
        ((std::uint64_t{1} << shift) - 1) & ~static_cast<std::uint64_t>(g.fx64.threshold - 1);
    const std::int64_t x0 = 1 - cols + g.wc;
    VisitTiles(g, [&](std::int32_t r, const RowPlan& plan, std::int32_t begin, std::int32_t end) {
        std::uint8_t* out = dst[r];
        // The sums of column k, moved on by one column a pixel: exact integers, the same as
        // ku + x * C at every column (see GuardBand.cpp).
        std::int64_t u = plan.ku + (x0 + begin) * c;
        std::int64_t v = plan.kv - (x0 + begin) * s;
        auto inBand = [high](std::int64_t a, std::int64_t b) {
            return (static_cast<std::uint64_t>(a) & high) == 0 ||
                   (static_cast<std::uint64_t>(b) & high) == 0;
        };
        // Every source checked against the area.
        auto checked = [&](std::int32_t from, std::int32_t to) {
            for (std::int32_t k = from; k < to; ++k, u += c, v -= s) {
                if (inBand(u, v)) {
                    RotateExactSpan(g, src, out, r, k, k + 1);
                    continue;
                }
                const std::int64_t col = u >> shift; // floor
                const std::int64_t row = v >> shift;
                if (row < 0 || row >= rows || col < 0 || col >= cols) continue;
                out[k] = src[row][col];
            }
        };
        // Inside InnerSpan every source lies in the area, by either evaluation. Its part of
        // the segment, empty where they do not meet.
        const std::int32_t innerBegin = std::clamp(plan.inner.begin, begin, end);
        const std::int32_t innerEnd = std::clamp(plan.inner.end, innerBegin, end);
        checked(begin, innerBegin);
        // The columns in the band are put by after the loop (a segment has at most
        // kSegmentColumns, VisitTiles): with the call to the exact form inside it, the loop kept
        // its sums and constants on the stack around it.
        std::int32_t banded[kSegmentColumns];
        int bandCount = 0;
        for (std::int32_t k = innerBegin; k < innerEnd; ++k, u += c, v -= s) {
            if (inBand(u, v)) [[unlikely]] {
                banded[bandCount++] = k;
                continue;
            }
            out[k] = src[v >> shift][u >> shift];
        }
        for (int i = 0; i < bandCount; ++i)
            RotateExactSpan(g, src, out, r, banded[i], banded[i] + 1);
        checked(innerEnd, end);
    });
}

} // namespace raster::detail
