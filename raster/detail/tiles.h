// The order in which the tiled paths visit the destination: bands of kBandRows rows, each in
// tiles of kSegmentColumns columns, and in each tile the row segments that can receive a pixel.
// Includes nothing with inline functions: the vector paths, built with their own instruction sets,
// include it too.
#pragma once

#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {

// Calls segment(r, plan, begin, end) for every row segment, columns [begin, end) of row r within
// its ColumnSpan, of about kSegmentColumns columns; plan is the row's RowPlan. Tiles are whole
// numbers of segments wide. With kInner > 1, a visit in steps
// of kStep pixels from the span's start up to InnerSpan and of kInner pixels inside it: the tile
// boundaries of each row move back, by less than kInner, onto its own grid of inner steps, so
// that no tile boundary breaks an inner step. A segment is then at most kSegmentColumns +
// kInner - 1 columns long.
template <int kStep, int kInner, class Segment>
inline void VisitTiles(const GuardedSetup& g, Segment&& segment) {
    // A row's walk across a tile w columns wide touches about w |sin| source rows: the tile is as
    // wide as keeps that near kTileSourceRows, in whole segments. Shallow angles get wide tiles,
    // whole rows at the flattest, whose long runs the prefetchers follow: narrow tiles there made
    // every row a short run of its own.
    const double sine = g.sinL < 0 ? -static_cast<double>(g.sinL) : static_cast<double>(g.sinL);
    const std::int32_t wholeRows = (g.cols + kSegmentColumns - 1) / kSegmentColumns;
    std::int32_t segments = wholeRows;
    if (sine * g.cols > kTileSourceRows) {
        const double fit = kTileSourceRows / (sine * kSegmentColumns);
        segments = fit < 1 ? 1 : static_cast<std::int32_t>(fit);
    }
    const std::int32_t tile = segments * kSegmentColumns;
    RowPlan plan[kBandRows];
    std::int32_t anchor[kBandRows];
    for (std::int32_t r0 = 0; r0 < g.rows; r0 += kBandRows) {
        const std::int32_t n = g.rows - r0 < kBandRows ? g.rows - r0 : kBandRows;
        PlanRows(g, r0, n, plan);
        std::int32_t lo = g.cols, hi = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const Span span = plan[i].span;
            if (span.begin >= span.end) continue;
            lo = span.begin < lo ? span.begin : lo;
            hi = span.end > hi ? span.end : hi;
            // Where the row's first inner step begins.
            const std::int32_t ahead = plan[i].inner.begin - span.begin;
            anchor[i] = span.begin + (ahead > 0 ? (ahead + kStep - 1) / kStep * kStep : 0);
        }
        // The start of the tile at c on row i's grid: c moved back onto it.
        auto snap = [&](std::int32_t i, std::int32_t c) {
            if constexpr (kInner > 1) {
                const std::int32_t off = c - anchor[i];
                return anchor[i] +
                       (off >= 0 ? off / kInner : -((kInner - 1 - off) / kInner)) * kInner;
            } else {
                (void)i;
                return c;
            }
        };
        for (std::int32_t c0 = lo; c0 < hi; c0 += tile) {
            const std::int32_t tileEnd = hi - c0 <= tile ? hi : c0 + tile;
            for (std::int32_t i = 0; i < n; ++i) {
                const Span span = plan[i].span;
                if (span.begin >= span.end) continue;
                for (std::int32_t c = c0; c < tileEnd; c += kSegmentColumns) {
                    const bool first = c == lo, last = hi - c <= kSegmentColumns;
                    const std::int32_t from = first ? span.begin : snap(i, c);
                    const std::int32_t to = last ? span.end : snap(i, c + kSegmentColumns);
                    const std::int32_t a = span.begin > from ? span.begin : from;
                    const std::int32_t b = span.end < to ? span.end : to;
                    if (a < b) segment(r0 + i, plan[i], a, b);
                }
            }
        }
    }
}

} // namespace raster::detail
