// RotateBmp in 64-bit fixed point, one pixel at a time, with the guard band argued in
// GuardBand.cpp, in bands and tiles. Plain C++: on x86-64 this is the path for processors without
// AVX2, and it is the path everywhere else.
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <algorithm>
#include <cstdint>

namespace raster::detail {
namespace {

// Source pixels through the row table: one load for the row, one for the pixel.
struct RowTable {
    std::uint8_t* const* rows;
    std::uint8_t At(std::int64_t row, std::int64_t col) const { return rows[row][col]; }
};

// Rows one stride apart (either direction): row 0 and an offset, no table to load. ConstantStride
// keeps every offset within 32 bits of row 0.
struct Strided {
    const std::uint8_t* base;
    std::int64_t stride;
    std::uint8_t At(std::int64_t row, std::int64_t col) const { return base[row * stride + col]; }
};

// What a segment's loops need, by value: the copy a segment gets lives in registers, where the
// same values reached through references were loaded again after every byte stored, since a byte
// store may alias anything.
struct Steps {
    std::int64_t c, s;  // a column on: u += c, v -= s
    std::uint64_t high; // the fraction bits from log2(threshold) up, all zero in the band
    std::int64_t rows, cols;
    int shift;
    std::int64_t x0; // x at column 0
};

[[gnu::always_inline]] inline bool InBand(std::uint64_t high, std::int64_t u, std::int64_t v) {
    return (static_cast<std::uint64_t>(u) & high) == 0 ||
           (static_cast<std::uint64_t>(v) & high) == 0;
}

// Columns [begin, end) of destination row r, whose plan is `plan`. A function of its own: inlined
// into the visit of the tiles, it shared the registers with the visit's state, and the loop took
// the shift, the stride and row 0 from the stack at every pixel.
template <class Source>
[[gnu::noinline]] void RotateSegment(const GuardedSetup& g, std::uint8_t* const* src,
                                     const Steps st, const Source source, std::uint8_t* out,
                                     std::int32_t r, const RowPlan& plan, std::int32_t begin,
                                     std::int32_t end) {
    const std::int64_t c = st.c, s = st.s;
    const std::uint64_t high = st.high;
    const int shift = st.shift;
    // The sums of column k, moved on by one column a pixel: exact integers, the same as
    // ku + x * C at every column (see GuardBand.cpp).
    std::int64_t u = plan.ku + (st.x0 + begin) * c;
    std::int64_t v = plan.kv - (st.x0 + begin) * s;
    // Every source checked against the area.
    auto checked = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t k = from; k < to; ++k, u += c, v -= s) {
            if (InBand(high, u, v)) {
                RotateExactSpan(g, src, out, r, k, k + 1);
                continue;
            }
            const std::int64_t col = u >> shift; // floor
            const std::int64_t row = v >> shift;
            if (row < 0 || row >= st.rows || col < 0 || col >= st.cols) continue;
            out[k] = source.At(row, col);
        }
    };
    // Inside InnerSpan every source lies in the area, by either evaluation. Its part of the
    // segment, empty where they do not meet.
    const std::int32_t innerBegin = std::clamp(plan.inner.begin, begin, end);
    const std::int32_t innerEnd = std::clamp(plan.inner.end, innerBegin, end);
    checked(begin, innerBegin);
    // The columns in the band are put by after the loop (a segment has at most kSegmentColumns,
    // VisitTiles): with the call to the exact form inside it, the loop kept its sums and
    // constants on the stack around it.
    std::int32_t banded[kSegmentColumns];
    int bandCount = 0;
    for (std::int32_t k = innerBegin; k < innerEnd; ++k, u += c, v -= s) {
        if (InBand(high, u, v)) [[unlikely]] {
            banded[bandCount++] = k;
            continue;
        }
        out[k] = source.At(v >> shift, u >> shift);
    }
    for (int i = 0; i < bandCount; ++i) RotateExactSpan(g, src, out, r, banded[i], banded[i] + 1);
    checked(innerEnd, end);
}

template <class Source>
void RotateAll(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
               const Source source) {
    const int shift = g.fx64.shift;
    const Steps steps{g.fx64.cos,
                      g.fx64.sin,
                      ((std::uint64_t{1} << shift) - 1) &
                          ~static_cast<std::uint64_t>(g.fx64.threshold - 1),
                      g.rows,
                      g.cols,
                      shift,
                      1 - std::int64_t{g.cols} + g.wc};
    VisitTiles(g, [&](std::int32_t r, const RowPlan& plan, std::int32_t begin, std::int32_t end) {
        RotateSegment(g, src, steps, source, dst[r], r, plan, begin, end);
    });
}

} // namespace

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    std::int32_t stride = 0;
    if (ConstantStride(src, g.rows, g.cols, stride))
        RotateAll(g, src, dst, Strided{src[0], stride});
    else
        RotateAll(g, src, dst, RowTable{src});
}

} // namespace raster::detail
