// The order in which the tiled paths visit the destination: columns of tiles, each column in
// bands of kBandRows rows, each band in tiles of whole segments of kSegmentColumns columns, and
// in each tile the row segments that can receive a pixel.
// Includes nothing with inline functions: the vector paths, built with their own instruction sets,
// include it too. For the same reason its own functions have internal linkage, so that each file
// keeps its own copy: one copy of external linkage, chosen by the linker, could be the one built
// for AVX-512 and run on a processor without it.
#pragma once

#include "raster/detail/rotate.h"

#include <cstdint>

namespace ximage3 {

namespace raster::detail {
namespace {

// The width of a tile, in whole segments: a row's walk across a tile w columns wide touches about
// w |sine| source rows, and the tile is as wide as keeps that near kTileSourceRows. Shallow angles
// get wide tiles, whole rows at the flattest, whose long runs the prefetchers follow: narrow tiles
// there made every row a short run of its own.
inline std::int32_t TileColumns(const GuardedSetup& g, double sine) {
    std::int32_t segments = (g.cols + kSegmentColumns - 1) / kSegmentColumns;
    if (sine * g.cols > kTileSourceRows) {
        const double fit = kTileSourceRows / (sine * kSegmentColumns);
        segments = fit < 1 ? 1 : static_cast<std::int32_t>(fit);
    }
    return segments * kSegmentColumns;
}

// The bytes that a band touches in a column of tiles w columns wide: its row crosses
// w |sine| + B |cosine| source rows (B = kBandRows), on each of them a run of about B / |sine|
// bytes, plus a line fetched in part; it also writes B rows of w bytes.
inline double BandFootprint(const GuardedSetup& g, double sine, double w) {
    const double cosine = g.cosL < 0 ? -static_cast<double>(g.cosL) : static_cast<double>(g.cosL);
    const double crossed = w * sine + kBandRows * cosine;
    const double run = sine * w > kBandRows ? kBandRows / sine : w;
    return crossed * (run + 64) + kBandRows * w;
}

// The width of a column of tiles, in whole tiles: the widest whose band footprint stays within
// kColumnFootprint, or the whole width. Near 0 degrees bands share no source lines, and whole
// rows stream best.
inline std::int32_t GroupColumns(const GuardedSetup& g, double sine, std::int32_t tile) {
    if (sine < 1.0 / kBandRows || BandFootprint(g, sine, g.cols) <= kColumnFootprint) return g.cols;
    std::int32_t width = tile;
    while (width + tile < g.cols && BandFootprint(g, sine, width + tile) <= kColumnFootprint)
        width += tile;
    return width;
}

// The sine's magnitude in double, as the visit's plan takes it.
inline double VisitSine(const GuardedSetup& g) {
    return g.sinL < 0 ? -static_cast<double>(g.sinL) : static_cast<double>(g.sinL);
}

} // namespace

// A row segment of a band: columns [begin, end) of the band's row i.
struct BandSegment {
    std::int32_t i, begin, end;
};

// Calls segment(r, plan, begin, end) for every row segment of rows g.firstRow .. g.endRow - 1,
// whose bands start at g.firstRow: columns [begin, end) of row r within its ColumnSpan, of at most
// kSegmentColumns columns; plan is the row's RowPlan. With kInterleave, calls segment(r0, plans,
// segments, count) instead for the segments of a band that start at the same column, one of a row
// at most, so that blocks of rows can take them together. Each band's segments start at its
// leftmost span and go kSegmentColumns on, the same columns on every row; tiles and columns of
// tiles only group them, so the order of the visit changes and no segment does.
template <bool kInterleave = false, class Segment>
inline void VisitTiles(const GuardedSetup& g, Segment&& segment) {
    const double sine = VisitSine(g);
    const std::int32_t tile = TileColumns(g, sine);
    const std::int32_t group = GroupColumns(g, sine, tile);
    RowPlan plan[kBandRows];
    for (std::int32_t g0 = 0; g0 < g.cols; g0 += group) {
        const std::int32_t g1 = g.cols - g0 <= group ? g.cols : g0 + group;
        for (std::int32_t r0 = g.firstRow; r0 < g.endRow; r0 += kBandRows) {
            const std::int32_t n = g.endRow - r0 < kBandRows ? g.endRow - r0 : kBandRows;
            PlanRows(g, r0, n, plan);
            std::int32_t lo = g.cols, hi = 0;
            for (std::int32_t i = 0; i < n; ++i) {
                const Span span = plan[i].span;
                if (span.begin >= span.end) continue;
                lo = span.begin < lo ? span.begin : lo;
                hi = span.end > hi ? span.end : hi;
            }
            // The band's segments that start in this column of tiles.
            const std::int32_t first =
                g0 > lo ? lo + (g0 - lo + kSegmentColumns - 1) / kSegmentColumns * kSegmentColumns
                        : lo;
            const std::int32_t last = g1 < hi ? g1 : hi;
            // Row i's segment that starts at c; empty when begin >= end.
            auto segmentAt = [&](std::int32_t i, std::int32_t c) {
                const Span span = plan[i].span;
                const std::int32_t to = c + kSegmentColumns;
                return Span{span.begin > c ? span.begin : c, span.end < to ? span.end : to};
            };
            for (std::int32_t c0 = first; c0 < last; c0 += tile) {
                const std::int32_t tileEnd = last - c0 <= tile ? last : c0 + tile;
                if constexpr (kInterleave) {
                    for (std::int32_t c = c0; c < tileEnd; c += kSegmentColumns) {
                        BandSegment segments[kBandRows];
                        int count = 0;
                        for (std::int32_t i = 0; i < n; ++i) {
                            const Span s = segmentAt(i, c);
                            if (s.begin < s.end) segments[count++] = BandSegment{i, s.begin, s.end};
                        }
                        if (count > 0) segment(r0, plan, segments, count);
                    }
                } else {
                    for (std::int32_t i = 0; i < n; ++i) {
                        for (std::int32_t c = c0; c < tileEnd; c += kSegmentColumns) {
                            const Span s = segmentAt(i, c);
                            if (s.begin < s.end) segment(r0 + i, plan[i], s.begin, s.end);
                        }
                    }
                }
            }
        }
    }
}

} // namespace raster::detail

} // namespace ximage3
