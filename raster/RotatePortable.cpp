// RotateBmp in fixed point with the guard bands argued in GuardBand.cpp, in bands and tiles. Plain
// C++: on x86-64 this is the path for processors without AVX2, and it is the path everywhere else.
// Rows anywhere in memory go a pixel at a time in 64-bit sums; rows one stride apart (the bitmaps'
// case) go inside InnerSpan in groups of 8 pixels on 32-bit lanes, 8 rows of a band side by side.
#include "raster/detail/rotate.h"
#include "raster/detail/segment.h"
#include "raster/detail/tiles.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace ximage3 {

namespace raster::detail {
namespace {

// Groups of 8 pixels in two vectors of four 32-bit lanes, the compiler's generic vectors (GCC and
// Clang, on any target: its vector instructions where it has them, scalar code where not). 16
// bytes: wider vectors have no register on x86-64 without AVX, and GCC kept them in memory. The
// lanes' sums are those of the vector paths, started afresh at each run of groups (SegmentStart,
// GuardBand.cpp), so a lane outside the lanes' band has the exact source.
constexpr int kLanes = 4;
constexpr std::int32_t kGroup = 2 * kLanes;
using Lanes = std::int32_t __attribute__((vector_size(kLanes * sizeof(std::int32_t))));

// Rows of a band that go side by side, where rows lie a multiple of kSideBySideStride bytes apart:
// each source line that a group of 8 columns reads then serves the 8 rows while it is cached. A
// row at a time, rows a multiple of 1024 bytes apart put a steep walk's lines into a few cache
// sets, and every row fetched them again; at 8000 bytes apart too the rows side by side took 0.85
// of the time. At 3000 and 400 bytes apart they took 1.07 to 1.09 times as long as a row at a
// time, whose steady walk the prefetchers follow (raster/PATHS.md).
constexpr int kRowsTogether = 8;
constexpr std::int32_t kSideBySideStride = 64;

struct LaneSteps {
    Lanes du, dv;              // lane d's sums against lane 0's: d * cos and -d * sin
    std::int32_t stepU, stepV; // four lanes on: kLanes * cos and kLanes * sin
    std::int32_t cos, sin;     // a column on
    std::int32_t high;         // the fraction bits from log2(threshold) up, all zero in the band
    int shift;

    explicit LaneSteps(const LaneBand& b)
        : stepU(kLanes * b.cos), stepV(kLanes * b.sin), cos(b.cos), sin(b.sin),
          high(LaneHighFraction(b)), shift(b.shift) {
        for (int d = 0; d < kLanes; ++d) {
            du[d] = d * b.cos;
            dv[d] = -d * b.sin;
        }
    }
};

// Source pixels through the row table: one load for the row, one for the pixel.
struct RowTable {
    static constexpr bool kLanesServe = false;
    std::uint8_t* const* rows;
    std::uint8_t At(std::int64_t row, std::int64_t col) const { return rows[row][col]; }
};

// Rows one stride apart (either direction): row 0 and an offset, no table to load. ConstantStride
// keeps every offset within 32 bits of row 0.
struct Strided {
    static constexpr bool kLanesServe = true;
    const std::uint8_t* base;
    std::int32_t stride;
    // The lowest row, and row 0's offset from it: the lanes' offsets from the lowest row are
    // unsigned whichever way the rows run, and need no sign extension.
    const std::uint8_t* lowest;
    std::int32_t lift;
    bool lanesUsable; // the lanes' band serves (every size a vector path takes)
    bool sideBySide;  // rows of a band side by side (kSideBySideStride)
    LaneSteps lanes;
    std::uint8_t At(std::int64_t row, std::int64_t col) const { return base[row * stride + col]; }
};

// A row's lanes in a run of groups: the sums of the group at hand, the lanes found in the band
// (negative), the offset of the run's base pixel from row 0, and where the run is written.
struct RowLanes {
    Lanes u, v, band;
    std::int32_t origin;
    std::uint8_t* out;
};

// Writes `count` pixels (a multiple of kGroup) of each of rows[0 .. m-1], a group of each row in
// turn, every source inside the area (InnerSpan) by its lane and by the exact form alike; leaves
// in each row's band a negative lane where one of its lanes lay in the band.
[[gnu::always_inline]] inline void LaneRuns(const Strided& source, RowLanes (&rows)[kRowsTogether],
                                            int m, std::int32_t count) {
    const LaneSteps& q = source.lanes;
    const std::int32_t stride = source.stride, high = q.high, shift = q.shift;
    const std::int32_t stepU = q.stepU, stepV = q.stepV;
    const std::uint8_t* const lowest = source.lowest;
    for (std::int32_t k = 0; k < count; k += kGroup) {
        for (int i = 0; i < m; ++i) {
            RowLanes& row = rows[i];
            const Lanes u0 = row.u, v0 = row.v, u1 = u0 + stepU, v1 = v0 - stepV;
            // (u & high) - 1 is negative where the bits are all zero, and only there: no compare,
            // which GCC lowered lane by lane.
            row.band |=
                ((u0 & high) - 1) | ((v0 & high) - 1) | ((u1 & high) - 1) | ((v1 & high) - 1);
            const Lanes a = (v0 >> shift) * stride + (u0 >> shift) + row.origin;
            const Lanes b = (v1 >> shift) * stride + (u1 >> shift) + row.origin;
            std::uint8_t* out = row.out + k;
            for (int d = 0; d < kLanes; ++d) out[d] = lowest[static_cast<std::uint32_t>(a[d])];
            for (int d = 0; d < kLanes; ++d)
                out[kLanes + d] = lowest[static_cast<std::uint32_t>(b[d])];
            row.u = u0 + 2 * stepU;
            row.v = v0 - 2 * stepV;
        }
    }
}

// Half a group of one row alone (LaneRunAlone): four pixels at `out`, and the lanes a group on.
// The offsets are unsigned, wrapping where the lanes a group past a run's end lie outside the
// area; a lane's pixel is read only where its offset is its source's. The fractions sit just
// below the sign bit, so that a carry out of them sets it and a shift by 31 makes it a mask.
using Offsets = std::uint32_t __attribute__((vector_size(kLanes * sizeof(std::uint32_t))));
struct HalfGroupSteps {
    std::uint32_t stride, threshold, fractionU, fractionV, wholeStep;
};
inline constexpr std::uint32_t kFractionBits = 0x7fffffff;
[[gnu::always_inline]] inline Lanes CarryMask(Offsets fraction) {
    return reinterpret_cast<Lanes>(fraction) >> 31;
}
[[gnu::always_inline]] inline void HalfGroup(const HalfGroupSteps& q, const std::uint8_t* lowest,
                                             std::uint8_t* out, Offsets& fu, Offsets& fv,
                                             Offsets& offset, Offsets& band) {
    // A fraction below the threshold, in the band, is the one that turns negative.
    band |= (fu - q.threshold) | (fv - q.threshold);
    const Offsets at = offset;
    for (int d = 0; d < kLanes; ++d) out[d] = lowest[at[d]];
    const Offsets nu = fu + q.fractionU, nv = fv + q.fractionV;
    offset = at + q.wholeStep - reinterpret_cast<Offsets>(CarryMask(nu)) +
             (reinterpret_cast<Offsets>(CarryMask(nv)) & q.stride);
    fu = nu & kFractionBits;
    fv = nv & kFractionBits;
}

// The same as LaneRuns for one row alone, whose lanes stay in registers: a group on, a lane's
// sums move by a whole part and a fraction, and the fractions' carries move its offset on by one
// column or one row past the whole parts' step. That spares the products by the stride (seven
// instructions for four lanes without SSE4.1's multiply); for rows side by side, whose lanes live
// in memory, the three vectors a half group this takes in place of one cost more than they spare.
[[gnu::always_inline]] inline void LaneRunAlone(const Strided& source, RowLanes& row,
                                                std::int32_t count) {
    const LaneSteps& lanes = source.lanes;
    const std::int32_t stride = source.stride, shift = lanes.shift;
    const std::int32_t fraction = (std::int32_t{1} << shift) - 1;
    const int up = 31 - shift; // the fractions' bits moved up under the sign bit
    auto fractionOf = [&](Lanes sum) { return reinterpret_cast<Offsets>(sum & fraction) << up; };
    // A group on: u + 2 stepU and v - 2 stepV, as floors and fractions.
    const std::int32_t groupU = 2 * lanes.stepU, groupV = -2 * lanes.stepV;
    const HalfGroupSteps q{
        static_cast<std::uint32_t>(stride),
        // The threshold is the lowest of the bits in `high`.
        (static_cast<std::uint32_t>(lanes.high) & -static_cast<std::uint32_t>(lanes.high)) << up,
        static_cast<std::uint32_t>(groupU & fraction) << up,
        static_cast<std::uint32_t>(groupV & fraction) << up,
        static_cast<std::uint32_t>(groupV >> shift) * static_cast<std::uint32_t>(stride) +
            static_cast<std::uint32_t>(groupU >> shift)};
    const std::uint8_t* const lowest = source.lowest;
    const Lanes u0 = row.u, v0 = row.v, u1 = u0 + lanes.stepU, v1 = v0 - lanes.stepV;
    Offsets fu0 = fractionOf(u0), fv0 = fractionOf(v0), fu1 = fractionOf(u1), fv1 = fractionOf(v1);
    Offsets offset0 =
        reinterpret_cast<Offsets>((v0 >> shift) * stride + (u0 >> shift) + row.origin);
    Offsets offset1 =
        reinterpret_cast<Offsets>((v1 >> shift) * stride + (u1 >> shift) + row.origin);
    Offsets band = reinterpret_cast<Offsets>(row.band);
    std::uint8_t* const out = row.out;
    for (std::int32_t k = 0; k < count; k += kGroup) {
        HalfGroup(q, lowest, out + k, fu0, fv0, offset0, band);
        HalfGroup(q, lowest, out + k + kLanes, fu1, fv1, offset1, band);
    }
    row.band = reinterpret_cast<Lanes>(band);
}

// True when some lane of the vector is negative. The lanes read from a copy: subscripted, the
// vector itself went to memory, where the byte stores, which may alias it, kept it through loops.
inline bool AnyNegative(const Lanes& band) {
    std::int32_t lanes[kLanes];
    __builtin_memcpy(lanes, &band, sizeof band);
    std::int32_t any = 0;
    for (std::int32_t lane : lanes) any |= lane;
    return any < 0;
}

// What the scalar loops need, by value: the copy a segment gets lives in registers, where the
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

// Lane runs over columns [from, from + count) of the rows of `segments` (at most kRowsTogether),
// count a multiple of kGroup and every column inside each row's InnerSpan; the pixels whose lanes
// lay in the band rewritten by the exact form afterwards, from the same integer sums.
void RunRows(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
             const Strided& source, std::int32_t r0, const RowPlan* plan,
             const BandSegment* segments, int m, std::int32_t from, std::int32_t count) {
    RowLanes rows[kRowsTogether];
    SegmentSums starts[kRowsTogether];
    const LaneSteps& q = source.lanes;
    for (int i = 0; i < m; ++i) {
        const RowPlan& p = plan[segments[i].i];
        const SegmentSums at = SegmentStart(g, p.ku, p.kv, from);
        starts[i] = at;
        // The base pixel lies inside the area, so its offset fits (ConstantStride).
        rows[i] =
            RowLanes{at.u + q.du, at.v + q.dv, Lanes{},
                     at.row * source.stride + at.col + source.lift, dst[r0 + segments[i].i] + from};
    }
    if (m == 1)
        LaneRunAlone(source, rows[0], count);
    else
        LaneRuns(source, rows, m, count);
    for (int i = 0; i < m; ++i) {
        if (!AnyNegative(rows[i].band)) continue;
        const std::int32_t r = r0 + segments[i].i;
        for (std::int32_t d = 0; d < count; ++d) {
            const std::int32_t u = starts[i].u + d * q.cos, v = starts[i].v - d * q.sin;
            if ((u & q.high) == 0 || (v & q.high) == 0)
                RotateExactSpan(g, src, dst[r], r, from + d, from + d + 1);
        }
    }
}

// Columns [begin, end) of destination row r, whose plan is `plan`, but for the columns [skip,
// skip + skipped) that lane runs of rows side by side wrote, inside InnerSpan: 64-bit sums a pixel
// at a time, and, for rows one stride apart, lane runs of the row alone inside InnerSpan. Out of
// line, as each row of a band calls it: inlined into the visit it was no faster.
template <class Source>
[[gnu::noinline]] void RotateSegment(const GuardedSetup& g, std::uint8_t* const* src,
                                     std::uint8_t* const* dst, const Steps st, const Source& from,
                                     std::int32_t r0, const RowPlan* plan, BandSegment segment,
                                     std::int32_t skip, std::int32_t skipped) {
    const Source source = from;
    const RowPlan& row = plan[segment.i];
    const std::int32_t r = r0 + segment.i, begin = segment.begin, end = segment.end;
    std::uint8_t* const out = dst[r];
    const std::int64_t c = st.c, s = st.s;
    const std::uint64_t high = st.high;
    const int shift = st.shift;
    // The sums of column k, moved on by one column a pixel: exact integers, the same as
    // ku + x * C at every column (see GuardBand.cpp).
    std::int64_t u = row.ku + (st.x0 + begin) * c;
    std::int64_t v = row.kv - (st.x0 + begin) * s;
    std::int32_t k = begin;
    // Every source checked against the area.
    auto checked = [&](std::int32_t to) {
        for (; k < to; ++k, u += c, v -= s) {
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
    auto pass = [&](std::int32_t count) {
        k += count;
        u += count * c;
        v -= count * s;
    };
    // The columns in the band are put by until the end (a segment has at most kSegmentColumns,
    // VisitTiles): with the call to the exact form inside it, the loop kept its sums and
    // constants on the stack around it.
    std::int32_t banded[kSegmentColumns];
    int bandCount = 0;
    // Inside InnerSpan, where every source lies in the area by either evaluation.
    auto inner = [&](std::int32_t to) {
        if constexpr (Source::kLanesServe) {
            const std::int32_t count = (to - k) / kGroup * kGroup;
            if (source.lanesUsable && count > 0) {
                const BandSegment alone{segment.i, k, k + count};
                RunRows(g, src, dst, source, r0, plan, &alone, 1, k, count);
                pass(count);
            }
        }
        for (; k < to; ++k, u += c, v -= s) {
            if (InBand(high, u, v)) [[unlikely]] {
                banded[bandCount++] = k;
                continue;
            }
            out[k] = source.At(v >> shift, u >> shift);
        }
    };
    // InnerSpan's part of the segment, empty where they do not meet, holds the skipped columns.
    const std::int32_t innerBegin = std::clamp(row.inner.begin, begin, end);
    const std::int32_t innerEnd = std::clamp(row.inner.end, innerBegin, end);
    checked(innerBegin);
    if (skipped > 0) {
        inner(skip);
        pass(skipped);
    }
    inner(innerEnd);
    for (int i = 0; i < bandCount; ++i) RotateExactSpan(g, src, out, r, banded[i], banded[i] + 1);
    checked(end);
}

// The segments of up to kRowsTogether rows of a band that start at one column: lane runs of all
// of them side by side over the columns where every one is inside its InnerSpan, the rest of each
// row on its own.
void RotateRowsTogether(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                        const Steps& steps, const Strided& source, std::int32_t r0,
                        const RowPlan* plan, const BandSegment* segments, int m) {
    std::int32_t lo = g.cols, hi = 0;
    if (source.sideBySide && m > 1) {
        lo = 0;
        hi = g.cols;
        for (int i = 0; i < m; ++i) {
            const Span inner = plan[segments[i].i].inner;
            lo = std::max({lo, segments[i].begin, inner.begin});
            hi = std::min({hi, segments[i].end, inner.end});
        }
    }
    const std::int32_t count = hi - lo >= kGroup ? (hi - lo) / kGroup * kGroup : 0;
    if (count > 0) RunRows(g, src, dst, source, r0, plan, segments, m, lo, count);
    for (int i = 0; i < m; ++i)
        RotateSegment(g, src, dst, steps, source, r0, plan, segments[i], lo, count);
}

Steps StepsOf(const GuardedSetup& g) {
    const int shift = g.fx64.shift;
    return Steps{g.fx64.cos,
                 g.fx64.sin,
                 ((std::uint64_t{1} << shift) - 1) &
                     ~static_cast<std::uint64_t>(g.fx64.threshold - 1),
                 g.rows,
                 g.cols,
                 shift,
                 1 - std::int64_t{g.cols} + g.wc};
}

} // namespace

void RotatePortable(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const Steps steps = StepsOf(g);
    std::int32_t stride = 0;
    if (!ConstantStride(src, g.rows, g.cols, stride)) {
        const RowTable source{src};
        VisitTiles(g, [&](std::int32_t r, const RowPlan& plan, std::int32_t begin,
                          std::int32_t end) {
            RotateSegment(g, src, dst, steps, source, r, &plan, BandSegment{0, begin, end}, 0, 0);
        });
        return;
    }
    const std::int32_t lift = stride < 0 ? (g.rows - 1) * -stride : 0;
    const Strided source{src[0],
                         stride,
                         src[0] - lift,
                         lift,
                         g.lanes.usable,
                         g.lanes.usable && stride % kSideBySideStride == 0,
                         LaneSteps(g.lanes)};
    VisitTiles<true>(
        g, [&](std::int32_t r0, const RowPlan* plan, const BandSegment* segments, int count) {
            // Segments come one a row at most, in the order of the rows: those of each half band.
            for (int first = 0; first < count;) {
                int next = first + 1;
                while (next < count &&
                       segments[next].i / kRowsTogether == segments[first].i / kRowsTogether)
                    ++next;
                RotateRowsTogether(g, src, dst, steps, source, r0, plan, segments + first,
                                   next - first);
                first = next;
            }
        });
}

} // namespace raster::detail

} // namespace ximage3
