// RotateBmp through its public entry: the mapping at the angles with known results, what is left
// unwritten, rows anywhere in memory, shared memory, and agreement with the plain long double form.
#include "Pictures.h"
#include "raster/raster.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace ximage3;

namespace {

// "(row, col)" for a failure message. Streamed rather than joined with +, which GCC 12 at -O3
// takes for an overlapping copy (-Wrestrict).
std::string Place(std::int64_t row, std::int64_t col) {
    std::ostringstream text;
    text << '(' << row << ", " << col << ')';
    return text.str();
}

using rastertest::Layout;
using rastertest::Picture;

constexpr double kPi = std::numbers::pi;
constexpr std::int64_t kUnwritten = -1;

// Which source pixel each destination pixel received, as row * cols + col, or kUnwritten when
// it kept its previous contents. Found from five calls on sources that spell out the row and the
// column byte by byte, and destinations filled with 0x00 and 0xFF beforehand.
std::vector<std::int64_t> Mapping(std::int32_t rows, std::int32_t cols, double angle,
                                  Layout layout) {
    Picture src(rows, cols, layout, 11), dst(rows, cols, layout, 12);
    const std::function<int(std::int32_t, std::int32_t)> channels[] = {
        [](std::int32_t r, std::int32_t) { return r & 0xFF; },
        [](std::int32_t r, std::int32_t) { return r >> 8; },
        [](std::int32_t, std::int32_t k) { return k & 0xFF; },
        [](std::int32_t, std::int32_t k) { return k >> 8; },
    };
    std::vector<std::vector<std::uint8_t>> got;
    for (const auto& channel : channels) {
        src.FillWith(channel);
        dst.Fill(0x00);
        RotateBmp(src.Table(), dst.Table(), rows, cols, angle);
        got.push_back(dst.Pixels());
    }
    src.FillWith(channels[0]);
    dst.Fill(0xFF);
    RotateBmp(src.Table(), dst.Table(), rows, cols, angle);
    const auto high = dst.Pixels();

    std::vector<std::int64_t> map(high.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (got[0][i] != high[i]) {
            // Not written: both fills must have survived untouched.
            EXPECT_EQ(got[0][i], 0x00) << "pixel " << i;
            EXPECT_EQ(high[i], 0xFF) << "pixel " << i;
            map[i] = kUnwritten;
        } else {
            map[i] =
                (got[0][i] + got[1][i] * 256) * std::int64_t{cols} + got[2][i] + got[3][i] * 256;
        }
    }
    return map;
}

struct Src {
    std::int32_t row, col;
};
using Expectation = std::function<std::optional<Src>(std::int32_t r, std::int32_t k)>;

struct MappingCase {
    const char* name;
    std::int32_t rows, cols;
    double angle;
    Expectation expect;
    std::int64_t unwritten;
};

const MappingCase kMappingCases[] = {
    {"angle 0, even counts", 400, 400, 0.0,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         if (r + 1 < 400 && k + 1 < 400) return Src{r + 1, k + 1};
         return std::nullopt;
     },
     799},
    {"angle 0, odd counts", 401, 401, 0.0,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         return Src{r, k};
     },
     0},
    {"angle 0, 3 rows x 4 columns", 3, 4, 0.0,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         if (k + 1 < 4) return Src{r, k + 1};
         return std::nullopt;
     },
     3},
    {"angle pi/2", 400, 400, kPi / 2,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         if (r + 1 < 400) return Src{399 - k, r + 1};
         return std::nullopt;
     },
     400},
    {"angle pi", 400, 400, kPi,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         return Src{399 - r, 399 - k};
     },
     0},
    {"angle 3pi/2", 400, 400, 3 * kPi / 2,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         if (k + 1 < 400) return Src{k + 1, 399 - r};
         return std::nullopt;
     },
     400},
    {"angle 2pi", 400, 400, 2 * kPi,
     [](std::int32_t r, std::int32_t k) -> std::optional<Src> {
         if (r + 1 < 400 && k + 1 < 400) return Src{r + 1, k + 1};
         return std::nullopt;
     },
     799},
};

TEST(RotateBmp, MapsKnownAnglesInEveryLayout) {
    for (const MappingCase& c : kMappingCases) {
        for (Layout layout : rastertest::kAllLayouts) {
            SCOPED_TRACE(std::string(c.name) + ", " + rastertest::LayoutName(layout));
            const auto map = Mapping(c.rows, c.cols, c.angle, layout);
            std::int64_t unwritten = 0, wrong = 0;
            for (std::int32_t r = 0; r < c.rows; ++r) {
                for (std::int32_t k = 0; k < c.cols; ++k) {
                    const auto want = c.expect(r, k);
                    const std::int64_t got = map[static_cast<std::size_t>(r) * c.cols + k];
                    const std::int64_t wantIndex =
                        want ? std::int64_t{want->row} * c.cols + want->col : kUnwritten;
                    unwritten += got == kUnwritten;
                    if (got != wantIndex && wrong++ < 3) {
                        ADD_FAILURE()
                            << "destination (" << r << ", " << k << ") received "
                            << (got == kUnwritten ? std::string("nothing")
                                                  : Place(got / c.cols, got % c.cols))
                            << ", expected "
                            << (want ? Place(want->row, want->col) : std::string("nothing"));
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(unwritten, c.unwritten);
        }
    }
}

TEST(RotateBmp, DemoFirstTurnedFrame) {
    const auto map = Mapping(400, 400, 0.261799, Layout::BottomUp);
    EXPECT_EQ(map[100 * 400 + 300], 78 * 400 + 272);
    std::int64_t unwritten = 0;
    for (std::int32_t r = 0; r < 400; ++r) {
        for (std::int32_t k = 0; k < 400; ++k) {
            if (map[r * 400 + k] != kUnwritten) continue;
            ++unwritten;
            // Only near the corners: outside the disc of radius 199.5 about (199, 199).
            EXPECT_GE(std::hypot(r - 199.0, k - 199.0), 199.5) << r << ", " << k;
        }
    }
    EXPECT_EQ(unwritten, 16170);
}

std::vector<double> DemoAngles() {
    std::vector<double> angles;
    for (double a = 0; a < 6.283185307179586; a += 0.261799) angles.push_back(a);
    return angles;
}

TEST(RotateBmp, DemoAnglesKeepCentreAndWriteTheDisc) {
    const auto angles = DemoAngles();
    ASSERT_EQ(angles.size(), 25u);
    for (double a : angles) {
        SCOPED_TRACE(a);
        const auto map = Mapping(400, 400, a, Layout::BottomUp);
        EXPECT_EQ(map[199 * 400 + 199], 200 * 400 + 200);
        std::int64_t holes = 0;
        for (std::int32_t r = 0; r < 400; ++r)
            for (std::int32_t k = 0; k < 400; ++k)
                holes += map[r * 400 + k] == kUnwritten && std::hypot(r - 199.0, k - 199.0) < 199.5;
        EXPECT_EQ(holes, 0);
    }
}

TEST(RotateBmp, UnwrittenPixelsKeepTheirContents) {
    Picture src(400, 400), dst(400, 400), want(400, 400);
    src.FillRandom(1);
    dst.FillRandom(2);
    want.FillRandom(2);
    RotateBmp(src.Table(), dst.Table(), 400, 400, 0.261799);
    rastertest::ReferenceRotate(src.Table(), want.Table(), 400, 400, 0.261799);
    EXPECT_EQ(rastertest::FirstDifference(dst, want), "");
}

TEST(RotateBmp, WritesNothingForEmptyCountsOrAngleNotFinite) {
    struct Case {
        std::int32_t rows, cols;
        double angle;
    };
    const Case cases[] = {
        {0, 8, 0.5},
        {8, 0, 0.5},
        {0, 0, 0.0},
        {8, 8, std::numeric_limits<double>::quiet_NaN()},
        {8, 8, std::numeric_limits<double>::infinity()},
        {8, 8, -std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + " at " +
                     std::to_string(c.angle));
        Picture src(8, 8), dst(8, 8);
        src.Fill(1);
        dst.Fill(7);
        RotateBmp(src.Table(), dst.Table(), c.rows, c.cols, c.angle);
        for (std::uint8_t p : dst.Pixels()) ASSERT_EQ(p, 7);
    }
}

// With one table for both, pixels already written are read again: at the angle 0 with even
// counts each pixel takes the value found where its diagonal to the top right meets the top row
// or the rightmost column.
TEST(RotateBmp, SameTableAtAngleZeroCopiesAlongDiagonals) {
    for (auto [rows, cols] : {std::pair{6, 8}, std::pair{8, 6}, std::pair{400, 400}}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
        Picture pic(rows, cols);
        pic.FillRandom(5);
        const auto before = pic.Pixels();
        RotateBmp(pic.Table(), pic.Table(), rows, cols, 0.0);
        for (std::int32_t r = 0; r < rows; ++r) {
            for (std::int32_t k = 0; k < cols; ++k) {
                const std::int32_t t = std::min(rows - 1 - r, cols - 1 - k);
                ASSERT_EQ(pic.At(r, k), before[static_cast<std::size_t>(r + t) * cols + k + t])
                    << r << ", " << k;
            }
        }
    }
}

TEST(RotateBmp, SameTableFollowsTheVisitingOrder) {
    for (double angle : {0.261799, 1.0, -2.5}) {
        SCOPED_TRACE(angle);
        Picture pic(37, 41), want(37, 41);
        pic.FillRandom(6);
        want.FillRandom(6);
        RotateBmp(pic.Table(), pic.Table(), 37, 41, angle);
        rastertest::ReferenceRotate(want.Table(), want.Table(), 37, 41, angle);
        EXPECT_EQ(rastertest::FirstDifference(pic, want), "");
    }
}

// Source and destination in one block, placed so that only the top row of one and the bottom
// row of the other share bytes: every row start of one lies beyond every row start of the other,
// so only a comparison of whole rows sees the overlap. The result must still follow the visiting
// order of the closed form, as with one table for both.
TEST(RotateBmp, RowsThatOverlapPartlyFollowTheVisitingOrder) {
    // The upper picture begins `shift` bytes into the top row of the lower one.
    struct Case {
        std::int32_t rows, cols, shift;
        bool destinationAbove;
    };
    const Case cases[] = {{37, 41, 1, true},    {37, 41, 40, true}, {64, 200, 3, true},
                          {64, 200, 150, true}, {37, 41, 1, false}, {64, 200, 7, false}};
    for (const Case& c : cases) {
        for (double angle : {kPi, kPi - 0.3, 0.261799, 2.0}) {
            SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + ", shift " +
                         std::to_string(c.shift) +
                         (c.destinationAbove ? ", destination" : ", source") + " above, at " +
                         std::to_string(angle));
            const std::size_t rowsBytes = static_cast<std::size_t>(c.rows) * c.cols;
            const std::size_t upper = rowsBytes - c.cols + c.shift; // where the upper one begins
            auto tables = [&](std::vector<std::uint8_t>& block) {
                std::vector<std::uint8_t*> lower(c.rows), higher(c.rows);
                for (std::int32_t i = 0; i < c.rows; ++i) {
                    lower[i] = block.data() + static_cast<std::size_t>(i) * c.cols;
                    higher[i] = block.data() + upper + static_cast<std::size_t>(i) * c.cols;
                }
                return c.destinationAbove ? std::pair{lower, higher} : std::pair{higher, lower};
            };
            std::vector<std::uint8_t> got(upper + rowsBytes);
            std::mt19937 rng(static_cast<std::uint32_t>(c.rows * 1000 + c.shift));
            for (std::uint8_t& b : got) b = static_cast<std::uint8_t>(rng());
            std::vector<std::uint8_t> want = got;
            auto [src, dst] = tables(got);
            auto [wantSrc, wantDst] = tables(want);
            RotateBmp(src.data(), dst.data(), c.rows, c.cols, angle);
            rastertest::ReferenceRotate(wantSrc.data(), wantDst.data(), c.rows, c.cols, angle);
            EXPECT_TRUE(got == want) << "the block differs from the closed form's visiting order";
        }
    }
}

TEST(RotateBmp, AgreesWithLongDoubleFormOnRandomAnglesAndSizes) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> angleDist(-7.0, 7.0);
    std::uniform_int_distribution<std::int32_t> sizeDist(1, 90);
    for (int i = 0; i < 300; ++i) {
        const std::int32_t rows = sizeDist(rng), cols = sizeDist(rng);
        const double angle = i % 10 == 0 ? angleDist(rng) * 1e4 : angleDist(rng);
        const Layout layout = rastertest::kAllLayouts[i % 4];
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols) + " at " +
                     std::to_string(angle) + ", " + rastertest::LayoutName(layout));
        Picture src(rows, cols, layout, i), dst(rows, cols, layout, i + 1), want(rows, cols);
        src.FillRandom(i);
        dst.FillRandom(i + 7);
        want.FillRandom(i + 7);
        RotateBmp(src.Table(), dst.Table(), rows, cols, angle);
        rastertest::ReferenceRotate(src.Table(), want.Table(), rows, cols, angle);
        ASSERT_EQ(rastertest::FirstDifference(dst, want), "");
    }
}

} // namespace
