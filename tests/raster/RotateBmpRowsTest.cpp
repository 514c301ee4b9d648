// A turn in bands of rows, through every path: each band writes its rows as the whole turn does and
// no others, whatever the split and the order; shared memory follows the closed form's order band
// by band; the public entry clips its band to the picture.
#include "Pictures.h"
#include "raster/CpuFeatures.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace ximage3;

namespace {

using raster::detail::AngleSinCos;
using raster::detail::RotatePath;
using raster::detail::SinCos;
using rastertest::Layout;
using rastertest::Picture;

// Bands as [first, end) of row indexes, in the order they are turned.
using Bands = std::vector<std::pair<std::int32_t, std::int32_t>>;

enum class Split {
    OneRowEach,       // every row a band of its own, in random order
    OddLengths,       // bands of 1 to 37 rows, odd lengths mostly, in random order
    EveryOtherBand,   // the same, every second band left out: rows written past a band show
    FirstAndLastOnly, // the first row and the last, nothing between
    TopDown,          // bands of 7 rows from the top band down, the closed form's order
};

Bands MakeBands(Split split, std::int32_t rows, std::uint32_t seed) {
    Bands bands;
    std::mt19937 rng(seed);
    switch (split) {
    case Split::OneRowEach:
        for (std::int32_t r = 0; r < rows; ++r) bands.emplace_back(r, r + 1);
        break;
    case Split::OddLengths:
    case Split::EveryOtherBand: {
        const std::int32_t lengths[] = {1, 3, 5, 7, 9, 15, 17, 23, 31, 33, 37, 16, 8, 2};
        for (std::int32_t r = 0, i = 0; r < rows; ++i) {
            const std::int32_t end = std::min(rows, r + lengths[rng() % std::size(lengths)]);
            if (split == Split::OddLengths || i % 2 == 0) bands.emplace_back(r, end);
            r = end;
        }
        break;
    }
    case Split::FirstAndLastOnly:
        bands.emplace_back(rows - 1, rows);
        if (rows > 1) bands.emplace_back(0, 1);
        return bands;
    case Split::TopDown:
        for (std::int32_t end = rows; end > 0; end -= 7)
            bands.emplace_back(std::max(0, end - 7), end);
        return bands;
    }
    std::shuffle(bands.begin(), bands.end(), rng);
    return bands;
}

struct Case {
    std::int32_t rows, cols;
    SinCos sc;
    Layout layout;
    Split split;
};

std::string Name(const Case& c) {
    return rastertest::Describe(c.rows, c.cols, static_cast<double>(c.sc.sin)) + " (sine), " +
           rastertest::LayoutName(c.layout) + ", split " + std::to_string(int(c.split));
}

class RotateRowsTest : public ::testing::TestWithParam<RotatePath> {
protected:
    void SetUp() override {
        if (!raster::detail::PathAvailable(GetParam()))
            GTEST_SKIP() << raster::detail::PathName(GetParam()) << " not available here";
    }
};

// Every band turned on its own into a destination of random bytes, against the plain form applied
// to the same rows: rows of no band keep their bytes, the rest are the closed form's.
TEST_P(RotateRowsTest, BandsWriteTheirRowsAndNoOthers) {
    const Case cases[] = {
        {400, 400, AngleSinCos(0.261799), Layout::BottomUp, Split::OneRowEach},
        {400, 400, AngleSinCos(3.92699), Layout::BottomUp, Split::OddLengths},
        {400, 400, AngleSinCos(0.1), Layout::BottomUp, Split::FirstAndLastOnly},
        {400, 400, AngleSinCos(1.83259), Layout::BottomUp, Split::EveryOtherBand},
        {137, 61, AngleSinCos(2.0), Layout::Padded, Split::EveryOtherBand},
        {33, 67, AngleSinCos(-0.7), Layout::Scattered, Split::EveryOtherBand},
        {67, 5, AngleSinCos(4.0), Layout::PageEnd, Split::OneRowEach},
        {130, 190, AngleSinCos(1.3), Layout::BlockBeforePage, Split::EveryOtherBand},
        {36, 160, AngleSinCos(3.615832), Layout::FarApart, Split::OddLengths},
        {90, 2048, AngleSinCos(0.4), Layout::TopDown, Split::EveryOtherBand},
        {150, 1000, AngleSinCos(2.2), Layout::KiBApartTopDown, Split::OddLengths},
        {1000, 1000, AngleSinCos(0.02), Layout::BottomUp, Split::EveryOtherBand},
        {3000, 2500, AngleSinCos(1.83259), Layout::BottomUp, Split::OddLengths},
        {2500, 3000, AngleSinCos(-2.6), Layout::BottomUp, Split::EveryOtherBand},
        {9000, 40, AngleSinCos(1.2), Layout::BottomUp, Split::OddLengths},
        {40, 9000, AngleSinCos(0.3), Layout::BottomUp, Split::OneRowEach},
        {8200, 300, AngleSinCos(0.05), Layout::BottomUp, Split::FirstAndLastOnly},
        {300, 8300, AngleSinCos(3.1), Layout::BottomUp, Split::EveryOtherBand},
        {41, 23, SinCos{0.5L, 0.5L}, Layout::BottomUp, Split::OneRowEach},
        {40, 40, SinCos{-0.5L, 0.875L}, Layout::BottomUp, Split::EveryOtherBand},
        {1, 70, AngleSinCos(0.9), Layout::BottomUp, Split::FirstAndLastOnly},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c));
        Picture src(c.rows, c.cols, c.layout, seed), dst(c.rows, c.cols, c.layout, seed + 1),
            want(c.rows, c.cols);
        src.FillRandom(seed);
        dst.FillRandom(seed + 2);
        want.FillRandom(seed + 2);
        for (auto [first, end] : MakeBands(c.split, c.rows, seed)) {
            raster::detail::RotateRowsWithPath(GetParam(), src.Table(), dst.Table(), c.rows, c.cols,
                                               c.sc, first, end);
            rastertest::ReferenceRotateRows(src.Table(), want.Table(), c.rows, c.cols, c.sc, first,
                                            end);
        }
        ASSERT_EQ(rastertest::FirstDifference(dst, want), "");
        seed += 3;
    }
}

// Source and destination in the same memory, the same rows or rows a few apart: each band reads
// what the bands before it left, in the closed form's order within it. From the top band down the
// bands give the whole turn's picture; in another order, the same loops in that order.
TEST_P(RotateRowsTest, SharedMemoryFollowsTheOrderOfTheBands) {
    const std::int32_t rows = 60, cols = 52;
    for (std::int32_t shift : {0, 3, -5}) {
        for (Split split : {Split::TopDown, Split::OddLengths, Split::OneRowEach}) {
            SCOPED_TRACE("rows " + std::to_string(shift) + " apart, split " +
                         std::to_string(int(split)));
            // One block with room for the shift either way; the source is rows 8 .., the
            // destination the same rows moved by `shift`.
            Picture got(rows + 16, cols), want(rows + 16, cols);
            got.FillRandom(9);
            want.FillRandom(9);
            auto tables = [&](Picture& p) {
                return std::pair{p.Table() + 8, p.Table() + 8 + shift};
            };
            const auto [gotSrc, gotDst] = tables(got);
            const auto [wantSrc, wantDst] = tables(want);
            const SinCos sc = AngleSinCos(0.9);
            for (auto [first, end] : MakeBands(split, rows, 4)) {
                raster::detail::RotateRowsWithPath(GetParam(), gotSrc, gotDst, rows, cols, sc,
                                                   first, end);
                rastertest::ReferenceRotateRows(wantSrc, wantDst, rows, cols, sc, first, end);
            }
            ASSERT_EQ(rastertest::FirstDifference(got, want), "");
        }
    }
    // From the top down, bands in place give RotateBmp's own picture.
    Picture whole(rows, cols), banded(rows, cols);
    whole.FillRandom(5);
    banded.FillRandom(5);
    raster::detail::RotateWithPath(GetParam(), whole.Table(), whole.Table(), rows, cols, 2.2);
    for (auto [first, end] : MakeBands(Split::TopDown, rows, 0))
        raster::detail::RotateRowsWithPath(GetParam(), banded.Table(), banded.Table(), rows, cols,
                                           AngleSinCos(2.2), first, end);
    EXPECT_EQ(rastertest::FirstDifference(banded, whole), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, RotateRowsTest, ::testing::ValuesIn(raster::detail::kAllPaths),
                         [](const auto& info) { return raster::detail::PathName(info.param); });

// The public entry, with the processor limited as a benchmark limits it: bands in random order
// give RotateBmp's picture on every path this processor can take.
TEST(RotateBmpRows, BandsGiveRotateBmpsPictureOnEveryPath) {
    for (raster::CpuLimit limit :
         {raster::CpuLimit::None, raster::CpuLimit::Avx2, raster::CpuLimit::Portable}) {
        raster::LimitCpu(limit);
        SCOPED_TRACE(RotateBmpPathName(RotateBmpPathHere()));
        for (auto [rows, cols, angle] : {std::tuple{700, 500, 1.0}, std::tuple{257, 1031, 5.5}}) {
            Picture src(rows, cols), whole(rows, cols), banded(rows, cols);
            src.FillRandom(21);
            whole.FillRandom(22);
            banded.FillRandom(22);
            RotateBmp(src.Table(), whole.Table(), rows, cols, angle);
            for (auto [first, end] : MakeBands(Split::OddLengths, rows, 23))
                RotateBmpRows(src.Table(), banded.Table(), rows, cols, angle, first, end - first);
            EXPECT_EQ(rastertest::FirstDifference(banded, whole), "")
                << rastertest::Describe(rows, cols, angle);
        }
    }
    raster::LimitCpu(raster::CpuLimit::None);
}

// Bands that reach outside the picture write only its rows within them; empty bands and angles
// that are not finite write nothing.
TEST(RotateBmpRows, BandsAreClippedToThePicture) {
    constexpr std::int32_t kRows = 50, kCols = 44;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t firstRow, rowCount;
        double angle;
        std::int32_t wantFirst, wantEnd; // rows written
    } cases[] = {
        {-3, 5, 0.7, 0, 2},
        {45, 100, 0.7, 45, 50},
        {49, kMax, 0.7, 49, 50},
        {kMin, kMax, 0.7, 0, 0},
        {kMin, -1, 0.7, 0, 0},
        {-10, 5, 0.7, 0, 0},
        {50, 3, 0.7, 0, 0},
        {10, 0, 0.7, 0, 0},
        {10, -4, 0.7, 0, 0},
        {0, kRows, std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {0, kRows, std::numeric_limits<double>::infinity(), 0, 0},
        {0, kRows, 0.7, 0, kRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstRow) + " + " + std::to_string(c.rowCount));
        Picture src(kRows, kCols), got(kRows, kCols), want(kRows, kCols);
        src.FillRandom(31);
        got.FillRandom(32);
        want.FillRandom(32);
        RotateBmpRows(src.Table(), got.Table(), kRows, kCols, c.angle, c.firstRow, c.rowCount);
        if (c.wantFirst < c.wantEnd)
            rastertest::ReferenceRotateRows(src.Table(), want.Table(), kRows, kCols,
                                            AngleSinCos(c.angle), c.wantFirst, c.wantEnd);
        EXPECT_EQ(rastertest::FirstDifference(got, want), "");
    }
}

} // namespace
