// The visit in blocks of 8 x 8 destination pixels, for a vector path that can look a block's 64
// sources up in a small window of source rows loaded whole: at any angle a block's sources lie
// within 11 source rows and 11 columns, which a few loads and two byte permutations fetch in place
// of 64 gathered words or of a load per source row along 64 pixels of a row. Unchecked blocks go
// where all 8 rows of a band's half lie inside their InnerSpan, checked ones around them across
// the width the 8 rows cover; the last rows of a picture (or of a band of rows) whose height is not
// a multiple of 8 go in row segments as in lanes.h. Includes nothing with inline functions of
// external linkage, for the same reason as tiles.h.
#pragma once

#include "raster/detail/lanes.h"
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <cstdint>
#include <type_traits>

namespace ximage3 {

namespace raster::detail {

// Rows and columns of a block; a group of kBlocksAGroup blocks side by side is written at once.
inline constexpr std::int32_t kBlockSide = 8;
inline constexpr std::int32_t kBlocksAGroup = 8;
// A block's sums span at most 7 (|sin| + |cos|) < 10 units either way, so its sources lie within
// this many source rows (and columns) from the least of each.
inline constexpr int kBlockWindowRows = 11;

namespace {

// Sources this large leave the caches between the bands that read them again, and the blocks wait
// on their windows' lines: each block then asks for those of a block it precedes (BlockLanes<true>,
// BlockGeometry::AskForLater). Measured over 12 angles, the AVX2 blocks without it took 1.5 to 1.8
// times as long at 2500, 3000 and 5000 pixels a side and 1.15 at 8000; over the demo's 25 angles,
// the AVX-512 blocks with it, once their edges went in blocks too, took 0.8 of the time at 3000²
// and 0.86 to 0.96 at 8000². Smaller sources stay cached and ask for nothing (what asking cost
// them: kReadAheadRows). Rows a multiple of kAliasingStride apart put their lines into few cache
// sets, where lines asked for early evict those still wanted: at 4096², with the writes asked for
// too, as fast on AVX-512 and 1.06 times as long on AVX2, so they are left out (the lines of two
// bands on, kReadAheadRows: 0.95 to 0.99 of the time on AVX-512 and 1.0 on AVX2, left out too).
inline constexpr std::int64_t kPrefetchBytes = std::int64_t{4} << 20;
// With it, the blocks ask to write the destination lines of two groups on (AskToWrite): on the
// AVX-512 path 0.8 of the time at 3000² and 8000², where one group on gained nothing.
inline constexpr std::int32_t kWriteAhead = 2 * kBlockSide * kBlocksAGroup;
// The block a block asks for: in a column of tiles, the one this many rows below it, two bands on.
// A band takes the column a few microseconds, long after the lines have come, while the block of
// the next group, asked for before, comes about 0.1 µs later, near the time a line takes to come
// from memory: at 8000² the blocks took 0.83 to 0.84 of that time over the demo's angles (at 165°
// 0.57 of it, 0.75 at 5000², 0.89 at 2500² and 3000²). One band on took 0.88 to 0.89. Where the
// whole width is one column, near 0 degrees or on a narrow picture, two bands of a wide row
// overflow the caches before they are read (1500 × 30000 at 0°: 1.16 times as long), so a block
// whose band footprint exceeds kColumnFootprint asks for the next group's, as before. Below
// kPrefetchBytes the lines of two bands on cost time too: 1.18 and 1.17 times as long at 1024²
// and 1500².
inline constexpr std::int32_t kReadAheadRows = 2 * kBandRows;

inline bool PrefetchBlocks(const GuardedSetup& g, std::int32_t stride) {
    const std::int64_t span = stride < 0 ? -std::int64_t{stride} : std::int64_t{stride};
    return g.rows * span >= kPrefetchBytes && span % kAliasingStride != 0;
}

// What both paths' blocks need of the picture and the angle, apart from their vector constants.
struct BlockGeometry {
    int shift;
    std::int32_t blockU, blockV; // a block (8 columns) on
    std::int32_t laterU, laterV; // from a block to the one whose lines it asks for
    std::int32_t leastU, leastV; // the least offsets over a block, at one of its corners
    const std::uint8_t* base;    // row 0
    std::int64_t stride;
    std::int32_t rows, cols;

    BlockGeometry(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t rowStride) {
        const LaneBand& b = g.lanes;
        shift = b.shift;
        // A column on, the column sum moves by cos and the row sum by -sin; a row on, by sin and
        // cos.
        blockU = kBlockSide * b.cos;
        blockV = -kBlockSide * b.sin;
        auto least = [](std::int32_t x, std::int32_t y) { return x < y ? x : y; };
        leastU = least(least(0, 7 * b.cos), least(7 * b.sin, 7 * b.cos + 7 * b.sin));
        leastV = least(least(0, -7 * b.sin), least(7 * b.cos, 7 * b.cos - 7 * b.sin));
        base = src[0];
        stride = rowStride;
        rows = g.rows;
        cols = g.cols;
        const double sine = VisitSine(g);
        const std::int32_t columns = GroupColumns(g, sine, TileColumns(g, sine));
        if (BandFootprint(g, sine, columns) <= kColumnFootprint) {
            // A row on, the column sum moves by sin and the row sum by cos.
            laterU = kReadAheadRows * b.sin;
            laterV = kReadAheadRows * b.cos;
        } else {
            laterU = kBlocksAGroup * blockU;
            laterV = kBlocksAGroup * blockV;
        }
    }

    // The address of a group's base pixel, as an integer: it need not lie inside the area.
    std::uintptr_t Origin(const SegmentSums& s) const {
        return reinterpret_cast<std::uintptr_t>(base) +
               static_cast<std::uintptr_t>(std::int64_t{s.row} * stride + s.col);
    }

    // A window's corner, `row` and `col` on from the base pixel of s, moved into the area where
    // it lies outside (checked blocks): every source inside the area that the block takes still
    // lies within the window's 11 rows and 16 columns.
    void IntoArea(const SegmentSums& s, std::int32_t& row, std::int32_t& col) const {
        auto clamp = [](std::int32_t x, std::int32_t most) {
            return x < 0 ? 0 : x > most ? (most < 0 ? 0 : most) : x;
        };
        row = clamp(s.row + row, rows - kBlockWindowRows) - s.row;
        col = clamp(s.col + col, cols - 16) - s.col;
    }

    // Asks for the lines of the window of the block that the one at sums u0, v0 precedes (see
    // kReadAheadRows). Its sums stay within the lanes' reach, and its address need not lie in the
    // area: a prefetch does not fault. An instruction of its own: GCC dropped the prefetch
    // builtin here.
    void AskForLater(std::uintptr_t origin, std::int32_t u0, std::int32_t v0) const {
        const std::int32_t col = (u0 + laterU + leastU) >> shift;
        const std::int32_t row = (v0 + laterV + leastV) >> shift;
        std::uintptr_t at = origin + static_cast<std::uintptr_t>(std::int64_t{row} * stride + col);
        for (int i = 0; i < kBlockWindowRows; ++i, at += static_cast<std::uintptr_t>(stride))
            asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(at)));
    }

    // Asks to own the destination lines kWriteAhead groups on from column k of the group's 8
    // rows: their stores otherwise waited for each line to be read first. Past a row's end the
    // request reads nothing it may not: a prefetch does not fault.
    static void AskToWrite(std::uint8_t* const* out, std::int32_t k) {
        for (int a = 0; a < kBlockSide; ++a) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(out[a]) +
                                      static_cast<std::uintptr_t>(k + kWriteAhead);
            asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(at)));
        }
    }
};

} // namespace

// What each path's blocks provide the skeleton:
//   template <bool kChecked>
//   void Group(const GuardedSetup&, const RowPlan& top, std::int32_t k, std::int32_t width,
//              std::uint8_t* const* rows, std::uint64_t (&bands)[kBlocksAGroup]) const;
// which writes `width` columns (1 to 64) in blocks side by side from column k of the 8 rows
// rows[0 .. 7], the first of them planned by `top`; bands[b] gets block b's pixels in the band
// among those columns, bit 8a + c for its row a and column c. Unchecked, `width` is a multiple of
// 8 and every pixel's source lies inside the area. Checked, a pixel is written only where its
// source lies inside the area and its lane outside the band.
template <class Blocks>
concept GroupLanes = requires(const Blocks& b, const GuardedSetup& g, const RowPlan& top,
                              std::int32_t k, std::uint8_t* const* rows,
                              std::uint64_t (&bands)[kBlocksAGroup]) {
    b.template Group<true>(g, top, k, k, rows, bands);
    b.template Group<false>(g, top, k, k, rows, bands);
};

// The segments of 8 rows of a band that start at one column go in unchecked blocks where every
// one of the 8 rows is inside both its segment and its InnerSpan, and in checked blocks around
// them across the columns any of the 8 rows' segments cover. In the last rows of a picture whose
// height is not a multiple of 8 they go by RowLanes, as in lanes.h.
template <SegmentLanes RowLanes, GroupLanes BlockLanes>
inline void RotateBlocksOfBand(const GuardedSetup& g, std::uint8_t* const* src,
                               std::uint8_t* const* dst, const RowLanes& q, const BlockLanes& b,
                               std::int32_t r0, const RowPlan* plan, const BandSegment* segments,
                               int count) {
    static_assert(kBandRows % kBlockSide == 0);
    // Groups of blocks from column `from` to `to` of the 8 rows from `top`, their pixels in the
    // band rewritten by the exact form.
    auto groups = [&](auto checked, std::int32_t top, std::int32_t from, std::int32_t to) {
        std::uint8_t* const* rows = dst + r0 + top;
        for (std::int32_t k = from; k < to; k += kBlockSide * kBlocksAGroup) {
            const std::int32_t width =
                to - k < kBlockSide * kBlocksAGroup ? to - k : kBlockSide * kBlocksAGroup;
            std::uint64_t bands[kBlocksAGroup];
            b.template Group<decltype(checked)::value>(g, plan[top], k, width, rows, bands);
            const std::int32_t blocks = (width + kBlockSide - 1) / kBlockSide;
            // Most groups have no pixel in the band: one test for all their blocks.
            std::uint64_t any = 0;
            for (std::int32_t block = 0; block < blocks; ++block) any |= bands[block];
            if (any == 0) continue;
            for (std::int32_t block = 0; block < blocks; ++block) {
                for (std::uint64_t bits = bands[block]; bits != 0; bits &= bits - 1) {
                    const int lane = __builtin_ctzll(bits);
                    const std::int32_t r = r0 + top + lane / kBlockSide;
                    const std::int32_t c = k + kBlockSide * block + lane % kBlockSide;
                    RotateExactSpan(g, src, dst[r], r, c, c + 1);
                }
            }
        }
    };
    using Unchecked = std::false_type;
    const std::int32_t bandRows = g.endRow - r0 < kBandRows ? g.endRow - r0 : kBandRows;
    int next = 0; // segments come one a row at most, in the order of the rows
    for (std::int32_t top = 0; top < kBandRows && next < count; top += kBlockSide) {
        const int first = next;
        while (next < count && segments[next].i < top + kBlockSide) ++next;
        if (top + kBlockSide > bandRows) {
            // The last rows of a picture whose height is not a multiple of 8: row segments.
            for (int j = first; j < next; ++j) {
                const BandSegment& s = segments[j];
                RotateSegment(g, src, dst[r0 + s.i], q, r0 + s.i, plan[s.i], s.begin, s.end);
            }
            continue;
        }
        if (next == first) continue;
        // The columns where all 8 rows are inside their segment and InnerSpan.
        std::int32_t lo = 0, hi = 0;
        if (next - first == kBlockSide) {
            lo = segments[first].begin;
            hi = segments[first].end;
            for (int j = first; j < next; ++j) {
                const Span inner = plan[segments[j].i].inner;
                const std::int32_t from =
                    segments[j].begin > inner.begin ? segments[j].begin : inner.begin;
                const std::int32_t to = segments[j].end < inner.end ? segments[j].end : inner.end;
                lo = from > lo ? from : lo;
                hi = to < hi ? to : hi;
            }
        }
        // Checked blocks from the least column any row's segment takes up to the unchecked ones,
        // which start a whole number of blocks on, and after them up to the greatest.
        std::int32_t least = g.cols, most = 0;
        for (int j = first; j < next; ++j) {
            least = segments[j].begin < least ? segments[j].begin : least;
            most = segments[j].end > most ? segments[j].end : most;
        }
        std::int32_t from = most, to = most;
        if (hi - lo >= kBlockSide) {
            from = least + (lo - least + kBlockSide - 1) / kBlockSide * kBlockSide;
            to = hi - from >= kBlockSide ? from + (hi - from) / kBlockSide * kBlockSide : from;
        }
        if (to == from) from = to = most;
        groups(std::true_type{}, top, least, from);
        groups(Unchecked{}, top, from, to);
        groups(std::true_type{}, top, to, most);
    }
}

template <SegmentLanes RowLanes, GroupLanes BlockLanes>
inline void RotateBlocks(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                         const RowLanes& rowLanes, const BlockLanes& blockLanes) {
    const RowLanes q = rowLanes; // copies of our own, as in RotateSegments
    const BlockLanes b = blockLanes;
    VisitTiles<true>(
        g, [&](std::int32_t r0, const RowPlan* plan, const BandSegment* segments, int count) {
            RotateBlocksOfBand(g, src, dst, q, b, r0, plan, segments, count);
        });
}

// A vector path's entry: narrow pictures and sizes past the lanes' band to the portable path,
// rows anywhere in memory (or too far apart for Strided's offsets, Strided::Reaches) to the
// pointer lanes, rows one stride apart to the blocks, which ask for lines ahead on large sources.
template <class Pointers, class Strided, template <bool> class Blocks>
inline void RotateVectorPath(const GuardedSetup& g, std::uint8_t* const* src,
                             std::uint8_t* const* dst) {
    if (g.cols < 4 || !g.lanes.usable) {
        RotatePortable(g, src, dst);
        return;
    }
    std::int32_t stride = 0;
    if (!ConstantStride(src, g.rows, g.cols, stride) || !Strided::Reaches(g, stride)) {
        RotateSegments(g, src, dst, Pointers(g, src));
        return;
    }
    if (PrefetchBlocks(g, stride))
        RotateBlocks(g, src, dst, Strided(g, src, stride), Blocks<true>(g, src, stride));
    else
        RotateBlocks(g, src, dst, Strided(g, src, stride), Blocks<false>(g, src, stride));
}

} // namespace raster::detail

} // namespace ximage3
