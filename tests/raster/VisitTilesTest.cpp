// The order of the tiled visit: whatever the size and angle, each pixel of each row's ColumnSpan
// lies in exactly one segment and segments keep their bounds, whether a band's rows go one after
// the other or together, where the segments of a band that start at one column start at the same
// column on every row. Wide pictures at steep angles are split into columns of tiles; there the
// bands are visited column by column.
#include "Pictures.h"
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using namespace raster::detail;
using rastertest::Describe;

struct Visit {
    std::int32_t row, begin, end;
};

template <bool kInterleave>
std::vector<Visit> Visits(const GuardedSetup& g) {
    std::vector<Visit> visits;
    if constexpr (kInterleave) {
        VisitTiles<true>(
            g, [&](std::int32_t r0, const RowPlan* plan, const BandSegment* segments, int count) {
                // One segment a row at most, each with its row's plan.
                EXPECT_LE(count, kBandRows);
                std::int32_t shared = -1;
                for (int j = 0; j < count; ++j) {
                    const BandSegment& s = segments[j];
                    if (j > 0) {
                        EXPECT_GT(s.i, segments[j - 1].i);
                    }
                    const Span span = ColumnSpan(g, r0 + s.i);
                    EXPECT_EQ(plan[s.i].span.begin, span.begin);
                    EXPECT_EQ(plan[s.i].span.end, span.end);
                    // The same column on every row, unless the row's span starts later.
                    if (s.begin > span.begin) {
                        if (shared < 0) shared = s.begin;
                        EXPECT_EQ(s.begin, shared) << "row " << r0 + s.i;
                    }
                    visits.push_back({r0 + s.i, s.begin, s.end});
                }
            });
    } else {
        VisitTiles(g, [&](std::int32_t r, const RowPlan&, std::int32_t a, std::int32_t b) {
            visits.push_back({r, a, b});
        });
    }
    return visits;
}

// Coverage and bounds for one visit; the number of times the visit left one column of tiles for
// the next, going back to a lower band.
template <bool kInterleave>
int CheckVisit(const GuardedSetup& g) {
    const std::vector<Visit> visits = Visits<kInterleave>(g);
    std::vector<std::uint8_t> count(static_cast<std::size_t>(g.rows) * g.cols, 0);
    int columnsLeft = 0;
    std::int32_t lastBand = 0;
    for (const Visit& v : visits) {
        const Span span = ColumnSpan(g, v.row);
        EXPECT_LT(v.begin, v.end) << "row " << v.row;
        EXPECT_GE(v.begin, span.begin) << "row " << v.row;
        EXPECT_LE(v.end, span.end) << "row " << v.row;
        EXPECT_LE(v.end - v.begin, kSegmentColumns) << "row " << v.row << " at " << v.begin;
        for (std::int32_t k = v.begin; k < v.end; ++k)
            ++count[static_cast<std::size_t>(v.row) * g.cols + k];
        const std::int32_t band = v.row / kBandRows;
        if (band < lastBand) ++columnsLeft;
        lastBand = band;
    }
    for (std::int32_t r = 0; r < g.rows; ++r) {
        const Span span = ColumnSpan(g, r);
        for (std::int32_t k = 0; k < g.cols; ++k) {
            const int want = k >= span.begin && k < span.end ? 1 : 0;
            const int got = count[static_cast<std::size_t>(r) * g.cols + k];
            if (got != want) {
                ADD_FAILURE() << "pixel (" << r << ", " << k << ") visited " << got << " times";
                return columnsLeft;
            }
        }
    }
    return columnsLeft;
}

struct Case {
    std::int32_t rows, cols;
    double angle;
    bool columns; // expected to go in more than one column of tiles
};

TEST(VisitTiles, CoversEverySpanOnceInColumnsOfTiles) {
    const Case cases[] = {
        {400, 400, 0.785398, false},    // the demo's size: one column
        {300, 3000, 0.0, false},        // flat: whole rows stream best
        {300, 3000, 0.02, false},       // nearly flat: bands share no source lines
        {1500, 3000, 0.261799, true},   // shallow
        {2000, 2000, 0.785398, true},   // steep: gathers
        {2000, 2000, -1.5707963, true}, // a column of the source per row
        {3000, 300, 2.0, false},        // tall and narrow: one column
        {2000, 5001, 3.92699, true},    // a last column narrower than the others
        {1, 2600, 1.0, true},           // a band of one row (its columns not seen from here)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.rows, c.cols, c.angle));
        GuardedSetup g;
        ASSERT_TRUE(MakeGuardedSetup(AngleSinCos(c.angle), c.rows, c.cols, g));
        const int rows = CheckVisit<false>(g);
        const int together = CheckVisit<true>(g);
        if (c.rows > kBandRows) {
            EXPECT_EQ(rows > 0, c.columns);
            EXPECT_EQ(together, rows);
        }
    }
}

} // namespace
