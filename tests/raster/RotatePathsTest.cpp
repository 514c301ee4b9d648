// Every evaluation path of RotateBmp on its own, bit for bit against the plain long double form:
// random angles and sizes, vector tails, rows anywhere, and the angles at which sums crowd
// around k + 1/2, where a double evaluation without its guard gives other pixels.
#include "Pictures.h"
#include "raster/detail/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace ximage3;

namespace {

using raster::detail::kLaneReach;
using raster::detail::RotatePath;
using rastertest::Describe;
using rastertest::Layout;
using rastertest::Picture;

constexpr double kPi = std::numbers::pi;

class RotatePathTest : public ::testing::TestWithParam<RotatePath> {
protected:
    void SetUp() override {
        if (!raster::detail::PathAvailable(GetParam()))
            GTEST_SKIP() << raster::detail::PathName(GetParam()) << " not available here";
    }

    // Runs the path and the reference on the same random source and destination contents;
    // returns the first difference, empty when none.
    template <class Angle>
    std::string Compare(std::int32_t rows, std::int32_t cols, Angle angle,
                        Layout layout = Layout::BottomUp, std::uint32_t seed = 1) {
        Picture src(rows, cols, layout, seed), dst(rows, cols, layout, seed + 1), want(rows, cols);
        src.FillRandom(seed);
        dst.FillRandom(seed + 2);
        want.FillRandom(seed + 2);
        raster::detail::RotateWithPath(GetParam(), src.Table(), dst.Table(), rows, cols, angle);
        rastertest::ReferenceRotate(src.Table(), want.Table(), rows, cols, angle);
        return rastertest::FirstDifference(dst, want);
    }
};

TEST_P(RotatePathTest, RandomAnglesAndSizes) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> angleDist(-7.0, 7.0);
    std::uniform_int_distribution<std::int32_t> sizeDist(1, 160);
    for (std::uint32_t i = 0; i < 400; ++i) {
        const std::int32_t rows = sizeDist(rng), cols = sizeDist(rng);
        const double angle = i % 16 == 0 ? angleDist(rng) * 1e5 : angleDist(rng);
        const Layout layout = rastertest::kAllLayouts[i % std::size(rastertest::kAllLayouts)];
        SCOPED_TRACE(Describe(rows, cols, angle) + ", " + rastertest::LayoutName(layout));
        ASSERT_EQ(Compare(rows, cols, angle, layout, i), "");
    }
}

TEST_P(RotatePathTest, EveryColumnCountUpTo70) {
    for (std::int32_t cols = 1; cols <= 70; ++cols) {
        for (std::int32_t rows : {1, 2, 7, 10}) {
            for (double angle : {0.0, 0.261799, 2.0, -1.1, kPi}) {
                SCOPED_TRACE(Describe(rows, cols, angle));
                ASSERT_EQ(Compare(rows, cols, angle, Layout::PageEnd, cols), "");
            }
        }
    }
}

TEST_P(RotatePathTest, RowsAnywhereAndInEitherOrder) {
    for (Layout layout : rastertest::kAllLayouts) {
        for (auto [rows, cols] : {std::pair{400, 400}, std::pair{33, 67}, std::pair{67, 5}}) {
            for (double angle : {0.261799, 4.0, -0.7}) {
                SCOPED_TRACE(Describe(rows, cols, angle) + ", " + rastertest::LayoutName(layout));
                ASSERT_EQ(Compare(rows, cols, angle, layout), "");
            }
        }
    }
}

// Rows so far apart that the block spans nearly 2^31 bytes: offsets from a pixel a few rows
// outside the area, where a segment may start, no longer fit in 32 bits, though offsets from row
// 0 do. At these sizes and angles inner steps reach a row that far from their segment's start.
TEST_P(RotatePathTest, RowsFarApart) {
    for (auto [cols, angle] : {std::pair{100, 0.474239}, std::pair{160, 3.615832},
                               std::pair{256, 0.474239}, std::pair{700, 3.615832}}) {
        SCOPED_TRACE(Describe(36, cols, angle));
        ASSERT_EQ(Compare(36, cols, angle, Layout::FarApart), "");
    }
}

// Rows that end or start at an inaccessible page, and pictures in one block that does, at angles
// all round the turn: whatever a path reads in wide steps, words or whole runs of a source row,
// or windows of source rows, must stay inside the rows of the picture.
TEST_P(RotatePathTest, ReadsStayInsideRowsThatEndAtAPage) {
    for (Layout layout :
         {Layout::PageEnd, Layout::PageStart, Layout::BlockAfterPage, Layout::BlockBeforePage}) {
        for (auto [rows, cols] : {std::pair{130, 190}, std::pair{97, 253}}) {
            for (int i = 0; i < 64; ++i) {
                const double angle = 2 * kPi * i / 64 + 0.01;
                SCOPED_TRACE(Describe(rows, cols, angle) + ", " + rastertest::LayoutName(layout));
                ASSERT_EQ(Compare(rows, cols, angle, layout, i), "");
            }
        }
    }
}

// Long rows or columns: many tiles to a row or to a column, sums counted from segments far from
// the centre, and sizes past 8,186, where sums of 32-bit lanes counted from the centre would
// have had no room for their band.
TEST_P(RotatePathTest, LongRowsAndColumns) {
    for (auto [rows, cols] : {std::pair{3, 5000}, std::pair{5000, 3}, std::pair{2, 70001},
                              std::pair{70001, 1}, std::pair{1000, 1000}, std::pair{40, 9000},
                              std::pair{9000, 40}, std::pair{17, 8187}, std::pair{8188, 33}}) {
        for (double angle : {0.3, 2.0, -1.2, 1.5707963267948966, 0.02}) {
            SCOPED_TRACE(Describe(rows, cols, angle));
            ASSERT_EQ(Compare(rows, cols, angle), "");
        }
    }
}

TEST_P(RotatePathTest, DemoAngles) {
    for (double a = 0; a < 6.283185307179586; a += 0.261799) {
        SCOPED_TRACE(Describe(400, 400, a));
        ASSERT_EQ(Compare(400, 400, a), "");
    }
}

// Every quarter degree of a turn: the blocks' windows change their count of rows with the angle
// (a quarter of a block spans 3 (|sin| + |cos|) source rows), so each count is met with angles on
// both sides of where it changes; beside an inaccessible page, a window that read past the area's
// first or last row would fault.
TEST_P(RotatePathTest, EveryQuarterDegree) {
    for (int quarter = 0; quarter < 4 * 360; ++quarter) {
        const double angle = quarter * kPi / 720;
        const Layout layout = quarter % 2 == 0 ? Layout::BlockBeforePage : Layout::BlockAfterPage;
        SCOPED_TRACE(Describe(72, 77, angle) + ", " + rastertest::LayoutName(layout));
        ASSERT_EQ(Compare(72, 77, angle, layout, static_cast<std::uint32_t>(quarter)), "");
    }
}

// Angles whose sine or cosine lies close to a fraction with a small power-of-two denominator,
// and their neighbours a few ulps away.
std::vector<double> NearTieAngles() {
    std::vector<double> centres = {0.52359877559829893, // near pi/6
                                   -kPi / 6,
                                   5 * kPi / 6,
                                   -5 * kPi / 6,
                                   kPi / 3,
                                   2 * kPi / 3};
    for (int k = 1; k <= 3; ++k) {
        centres.push_back(kPi / 6 + 2 * kPi * k);
        centres.push_back(-kPi / 6 + 2 * kPi * k);
        centres.push_back(kPi / 6 - 2 * kPi * k);
    }
    for (double f : {0.5, 0.25, 0.375, 0.125, 0.75, 0.625, 0.0625}) {
        centres.push_back(std::asin(f));
        centres.push_back(-std::asin(f));
        centres.push_back(std::acos(f));
        centres.push_back(kPi - std::asin(f));
    }
    std::vector<double> angles;
    for (double c : centres) {
        double lo = c, hi = c;
        angles.push_back(c);
        for (int i = 0; i < 2; ++i) {
            lo = std::nextafter(lo, -10.0);
            hi = std::nextafter(hi, 10.0);
            angles.push_back(lo);
            angles.push_back(hi);
        }
    }
    return angles;
}

TEST_P(RotatePathTest, AnglesNearSmallDyadicSines) {
    for (double angle : NearTieAngles()) {
        for (auto [rows, cols] : {std::pair{400, 400}, std::pair{65, 71}}) {
            SCOPED_TRACE(Describe(rows, cols, angle));
            ASSERT_EQ(Compare(rows, cols, angle), "");
        }
    }
}

// Sines and cosines chosen as exact binary fractions put many sums exactly on k + 1/2, which the
// exact form rounds to the even neighbour.
TEST_P(RotatePathTest, ExactTiesRoundToEven) {
    const raster::detail::SinCos pairs[] = {
        {0.5L, 0.5L}, {0.25L, 0.75L}, {0.375L, -0.625L}, {-0.5L, 0.875L}, {0.125L, 0.5L},
    };
    for (const auto& sc : pairs) {
        for (auto [rows, cols] : {std::pair{40, 40}, std::pair{41, 23}}) {
            SCOPED_TRACE(std::to_string(static_cast<double>(sc.sin)) + ", " +
                         std::to_string(static_cast<double>(sc.cos)));
            ASSERT_EQ(Compare(rows, cols, sc), "");
        }
    }
}

// Rows a multiple of 1024 bytes apart, where the block windows of the vector paths fall into few
// cache sets and no lines are asked for ahead, and where the portable path takes 8 rows side by
// side: every pixel, those in the band rewritten by the exact form (exact ties, and the sines near
// 1/2 of pi / 6), at steep and shallow angles, rows either way up, and rows longer than the
// picture is wide (a stride that is not cols, the last columns short of a whole group).
TEST_P(RotatePathTest, RowsAMultipleOf1024BytesApart) {
    const raster::detail::SinCos ties[] = {{0.5L, 0.5L}, {-0.5L, 0.875L}, {1.0L, 0.0L}};
    struct Rows {
        Layout layout;
        std::int32_t rows, cols;
    };
    const Rows cases[] = {
        {Layout::BottomUp, 300, 1024},  {Layout::TopDown, 300, 1024},
        {Layout::BottomUp, 1100, 1024}, {Layout::TopDown, 1100, 1024},
        {Layout::BottomUp, 90, 2048},   {Layout::TopDown, 90, 2048},
        {Layout::BottomUp, 40, 3072},   {Layout::TopDown, 40, 3072},
        {Layout::BottomUp, 24, 4096},   {Layout::TopDown, 24, 4096},
        {Layout::KiBApart, 300, 1000},  {Layout::KiBApartTopDown, 300, 1000},
        {Layout::KiBApart, 45, 2043},   {Layout::KiBApartTopDown, 61, 3001},
    };
    for (auto [layout, rows, cols] : cases) {
        for (double angle : {0.8, 1.5707963267948966, 2.5, -1.2, kPi / 6, 4.0, 0.1, 0.4, 2.9}) {
            SCOPED_TRACE(Describe(rows, cols, angle) + ", " + rastertest::LayoutName(layout));
            ASSERT_EQ(Compare(rows, cols, angle, layout), "");
        }
        for (const auto& sc : ties) {
            SCOPED_TRACE(Describe(rows, cols, static_cast<double>(sc.sin)) + " (sine), " +
                         rastertest::LayoutName(layout));
            ASSERT_EQ(Compare(rows, cols, sc, layout), "");
        }
    }
}

TEST_P(RotatePathTest, SameTableFollowsTheVisitingOrder) {
    Picture pic(40, 44), want(40, 44);
    pic.FillRandom(3);
    want.FillRandom(3);
    raster::detail::RotateWithPath(GetParam(), pic.Table(), pic.Table(), 40, 44, 0.9);
    rastertest::ReferenceRotate(want.Table(), want.Table(), 40, 44, 0.9);
    EXPECT_EQ(rastertest::FirstDifference(pic, want), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, RotatePathTest, ::testing::ValuesIn(raster::detail::kAllPaths),
                         [](const auto& info) { return raster::detail::PathName(info.param); });

// The source column and row that the 32-bit lanes' floors give for the pixel at column k of a row
// with 64-bit row sums ku, kv, from a segment that starts d columns before it.
std::pair<std::int64_t, std::int64_t> LaneFloors(const raster::detail::GuardedSetup& g,
                                                 std::int64_t ku, std::int64_t kv, std::int32_t k,
                                                 std::int32_t d) {
    const raster::detail::SegmentSums s = raster::detail::StartSegment(g, ku, kv, k - d);
    const std::int32_t u = s.u + d * g.lanes.cos, v = s.v - d * g.lanes.sin;
    return {s.col + (u >> g.lanes.shift), s.row + (v >> g.lanes.shift)};
}

// InnerSpan promises that inside it both the exact form's source and the fixed-point floors of
// the 32-bit lanes lie at columns 0 .. W - 4 and rows 0 .. H - 1; the vector paths read there
// without checks. Checked pixel by pixel, with the 64-bit lanes' floors too.
TEST(InnerSpan, HoldsItsSourcesInsideTheArea) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angleDist(-7.0, 7.0);
    std::uniform_int_distribution<std::int32_t> sizeDist(5, 300);
    std::int64_t inside = 0;
    for (int i = 0; i < 300; ++i) {
        const std::int32_t rows = i < 4 ? 400 : sizeDist(rng), cols = i < 4 ? 400 : sizeDist(rng);
        const double angle = i < 4 ? 0.261799 * (1 + 6 * i) : angleDist(rng);
        const auto sc = raster::detail::AngleSinCos(angle);
        raster::detail::GuardedSetup g;
        ASSERT_TRUE(raster::detail::MakeGuardedSetup(sc, rows, cols, g));
        const std::int64_t hc = rows / 2, wc = cols / 2;
        for (std::int32_t r = 0; r < rows; ++r) {
            const raster::detail::Span outer = raster::detail::ColumnSpan(g, r);
            const raster::detail::Span span = raster::detail::InnerSpan(g, r);
            if (span.begin >= span.end) continue;
            SCOPED_TRACE(Describe(rows, cols, angle) + ", row " + std::to_string(r));
            ASSERT_GE(span.begin, outer.begin);
            ASSERT_LE(span.end, outer.end);
            std::int64_t ku64, kv64;
            raster::detail::FixedRowSums(g, r, ku64, kv64);
            const long double y = r + 1 - rows + hc;
            for (std::int32_t k = span.begin; k < span.end; ++k) {
                const std::int64_t x = 1 - cols + wc + k;
                const std::int64_t colExact =
                    wc + rastertest::RoundHalfEven(x * sc.cos + y * sc.sin);
                const std::int64_t rowExact =
                    hc + rastertest::RoundHalfEven(y * sc.cos - x * sc.sin);
                // The lanes' floors from a segment starting at k and from one reaching furthest.
                const auto [col32, row32] = LaneFloors(g, ku64, kv64, k, 0);
                const std::int32_t reach = std::min(k - outer.begin, kLaneReach - 1);
                const auto [col32far, row32far] = LaneFloors(g, ku64, kv64, k, reach);
                const std::int64_t col64 = (ku64 + x * g.fx64.cos) >> g.fx64.shift;
                const std::int64_t row64 = (kv64 - x * g.fx64.sin) >> g.fx64.shift;
                for (std::int64_t col : {colExact, col32, col32far, col64}) {
                    ASSERT_GE(col, 0) << "column " << k;
                    ASSERT_LE(col, cols - 4) << "column " << k;
                }
                for (std::int64_t row : {rowExact, row32, row32far, row64}) {
                    ASSERT_GE(row, 0) << "column " << k;
                    ASSERT_LT(row, rows) << "column " << k;
                }
                ++inside;
            }
        }
    }
    // Most pixels of a picture turned in place lie inside: the span is not trivially empty.
    EXPECT_GT(inside, 1000000);
}

// Large squares, below and past 8,186, at a shallow, a steep and a middle angle: many tiles, and
// sources far apart in memory; and near 0 degrees, where the whole width is one column of tiles
// and the blocks ask ahead for the lines of their next group rather than of two bands on. One
// reference a picture for every path, rows compared in place.
TEST(LargeSquares, EveryPathGivesTheClosedForm) {
    for (auto [side, angle] :
         {std::pair{8000, 0.261799}, std::pair{8000, 1.83259}, std::pair{8000, 3.92699},
          std::pair{8300, -1.1}, std::pair{8000, 0.02}}) {
        SCOPED_TRACE(Describe(side, side, angle));
        Picture src(side, side), want(side, side), got(side, side);
        std::uint32_t state = static_cast<std::uint32_t>(side);
        auto next = [&state] {
            return static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
        };
        src.FillWith([&](std::int32_t, std::int32_t) { return next(); });
        want.Fill(0x5A);
        rastertest::ReferenceRotate(src.Table(), want.Table(), side, side, angle);
        for (RotatePath path : raster::detail::kAllPaths) {
            if (!raster::detail::PathAvailable(path)) continue;
            SCOPED_TRACE(raster::detail::PathName(path));
            got.Fill(0x5A);
            raster::detail::RotateWithPath(path, src.Table(), got.Table(), side, side, angle);
            for (std::int32_t r = 0; r < side; ++r)
                ASSERT_TRUE(std::equal(got.Table()[r], got.Table()[r] + side, want.Table()[r]))
                    << "row " << r;
        }
    }
}

// Outside the band the 32-bit lanes' floors are the exact form's sources, at every size up to far
// past 8,186 and anywhere in a segment; and the band stays as narrow at large sizes as at small
// ones. Rows and columns sampled, the exact form evaluated for each pixel.
TEST(LaneBand, FloorsOutsideItAreTheExactSources) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angleDist(-7.0, 7.0);
    std::int64_t checked = 0, inBand = 0;
    for (auto [rows, cols] : {std::pair{400, 400}, std::pair{8000, 8000}, std::pair{9001, 8190},
                              std::pair{3, 60000}, std::pair{60000, 5}, std::pair{30000, 30000}}) {
        for (int a = 0; a < 6; ++a) {
            const double angle = a == 0 ? 0.261799 * 5 : angleDist(rng);
            SCOPED_TRACE(Describe(rows, cols, angle));
            const auto sc = raster::detail::AngleSinCos(angle);
            raster::detail::GuardedSetup g;
            ASSERT_TRUE(raster::detail::MakeGuardedSetup(sc, rows, cols, g));
            ASSERT_TRUE(g.lanes.usable);
            // The band's half-width against the unit: as at 400 x 400.
            EXPECT_LE(std::ldexp(g.lanes.threshold, -g.lanes.shift), std::ldexp(1.0, -13));
            const std::int64_t hc = rows / 2, wc = cols / 2;
            for (int sample = 0; sample < 40; ++sample) {
                const std::int32_t r = static_cast<std::int32_t>(rng() % rows);
                const std::int32_t begin = static_cast<std::int32_t>(rng() % cols);
                std::int64_t ku, kv;
                raster::detail::FixedRowSums(g, r, ku, kv);
                const raster::detail::SegmentSums s =
                    raster::detail::StartSegment(g, ku, kv, begin);
                const long double y = r + 1 - rows + hc;
                const std::int32_t mask = (std::int32_t{1} << g.lanes.shift) - 1;
                for (std::int32_t d = 0; d < kLaneReach && begin + d < cols; ++d) {
                    const std::int32_t u = s.u + d * g.lanes.cos, v = s.v - d * g.lanes.sin;
                    if ((u & mask) < g.lanes.threshold || (v & mask) < g.lanes.threshold) {
                        ++inBand;
                        continue;
                    }
                    const std::int64_t x = 1 - cols + wc + begin + d;
                    ASSERT_EQ(s.col + (u >> g.lanes.shift),
                              wc + rastertest::RoundHalfEven(x * sc.cos + y * sc.sin))
                        << "row " << r << ", column " << begin + d;
                    ASSERT_EQ(s.row + (v >> g.lanes.shift),
                              hc + rastertest::RoundHalfEven(y * sc.cos - x * sc.sin))
                        << "row " << r << ", column " << begin + d;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
    EXPECT_LT(inBand, checked / 1000);
}

// The constants of both bands against the bounds they must meet (GuardBand.cpp), at sizes from
// 1 to 2^26 and so at every h = F - F' the code can take: from a single pixel's, the largest,
// to the largest picture's at 45 degrees, the smallest. The 64-bit band: E >= M + 3, G the least
// power of two >= 2E, b = G - E, and no sum beyond 2^63. The lanes':
// E' >= ceil(E 2^-h) + ceil(D/2) + 1, G' the least power of two >= 2E', b' = G' - E', the lanes
// within 2^31 and the band at most a sixteenth of the unit. Random angles show a band one unit
// short almost never, so the constants are checked themselves.
TEST(GuardBands, MeetTheirBoundsAtEveryShift) {
    auto leastPowerOfTwoAtLeast = [](std::int64_t n) {
        std::int64_t p = 1;
        while (p < n) p *= 2;
        return p;
    };
    auto shiftOf = [](std::int32_t rows, std::int32_t cols, double angle) {
        raster::detail::GuardedSetup g;
        EXPECT_TRUE(
            raster::detail::MakeGuardedSetup(raster::detail::AngleSinCos(angle), rows, cols, g));
        return g.fx64.shift - g.lanes.shift;
    };
    constexpr std::int32_t kLargest = std::int32_t{1} << 26;
    const int hMost = shiftOf(1, 1, 0.0), hLeast = shiftOf(kLargest, kLargest, kPi / 4);
    std::vector<bool> seen(64);
    std::mt19937 rng(32);
    std::uniform_real_distribution<double> angleDist(-7.0, 7.0);
    for (std::int64_t n = 1; n <= kLargest; n = n < 64 ? n + 1 : n + n / 64) {
        const auto side = static_cast<std::int32_t>(n);
        for (auto [rows, cols] : {std::pair{side, side}, std::pair{side, 1}, std::pair{1, side},
                                  std::pair{side, std::max(side - 1, 1)}}) {
            for (double angle : {0.0, kPi / 4, angleDist(rng)}) {
                SCOPED_TRACE(Describe(rows, cols, angle));
                const raster::detail::SinCos sc = raster::detail::AngleSinCos(angle);
                raster::detail::GuardedSetup g;
                ASSERT_TRUE(raster::detail::MakeGuardedSetup(sc, rows, cols, g));
                const raster::detail::FixedBand& wide = g.fx64;
                const raster::detail::LaneBand& lanes = g.lanes;
                ASSERT_TRUE(wide.usable);
                ASSERT_TRUE(lanes.usable);

                const std::int64_t m = std::max(rows / 2, cols / 2);
                const std::int64_t e = wide.threshold - wide.bias;
                ASSERT_GE(e, m + 3);
                ASSERT_EQ(wide.threshold, leastPowerOfTwoAtLeast(2 * e));
                const long double z = (m + 16) * (std::fabs(sc.cos) + std::fabs(sc.sin)) + m + 2;
                ASSERT_LT(std::ldexp(z, wide.shift) + wide.bias, std::ldexp(1.0L, 63));

                const int h = wide.shift - lanes.shift;
                ASSERT_GE(h, 1);
                const auto carried = static_cast<std::int64_t>(std::ceil(
                    std::ldexp(static_cast<long double>(e), -h))); // exact: E is far below 2^64
                const std::int64_t eLanes = lanes.threshold - lanes.bias;
                ASSERT_GE(eLanes, carried + (kLaneReach + 1) / 2 + 1) << "h = " << h;
                ASSERT_EQ(lanes.threshold, leastPowerOfTwoAtLeast(2 * eLanes));
                ASSERT_LT((std::int64_t{kLaneReach} + 2) * (std::int64_t{1} << lanes.shift) +
                              lanes.threshold,
                          std::int64_t{1} << 31);
                ASSERT_LE(lanes.threshold, std::int64_t{1} << (lanes.shift - 4));
                ASSERT_GE(h, hLeast);
                ASSERT_LE(h, hMost);
                seen[std::size_t(h)] = true;
            }
        }
    }
    for (int h = hLeast; h <= hMost; ++h) EXPECT_TRUE(seen[std::size_t(h)]) << "h = " << h;
}

// The near-tie angles are only a test of the guard if a double evaluation without one goes
// wrong there: count the pixels at 400 x 400 where it does.
TEST(NearTieAngles, DefeatAnUnguardedDoubleEvaluation) {
    auto roundDouble = [](double t) { return (t + 0x1.8p52) - 0x1.8p52; };
    std::int64_t wrongPixels = 0, wrongAngles = 0;
    for (double angle : NearTieAngles()) {
        const auto sc = raster::detail::AngleSinCos(angle);
        const double c = static_cast<double>(sc.cos), s = static_cast<double>(sc.sin);
        std::int64_t wrong = 0;
        for (std::int32_t y = -199; y <= 200; ++y) {
            for (std::int32_t x = -199; x <= 200; ++x) {
                const long double u = x * sc.cos + y * sc.sin, v = y * sc.cos - x * sc.sin;
                wrong += roundDouble(x * c + y * s) != rastertest::RoundHalfEven(u) ||
                         roundDouble(y * c - x * s) != rastertest::RoundHalfEven(v);
            }
        }
        wrongPixels += wrong;
        wrongAngles += wrong != 0;
    }
    EXPECT_GT(wrongAngles, 0) << wrongPixels << " pixels wrong in all";
}

} // namespace
