// RotateBmpParallel gives RotateBmp's picture bit for bit at any count of threads, on every path,
// on the calling thread alone where it must (shared memory, rows not in address order, small
// pictures), and while several threads call it at once.
#include "Pictures.h"
#include "raster/CpuFeatures.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sched.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace ximage3;

namespace {

using rastertest::Layout;
using rastertest::Picture;

// The processors the process may run on, as many as the pool's threads and the caller.
int ProcessorsAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}
const int kProcessors = ProcessorsAllowed();

// The parallel turn and RotateBmp on the same source into destinations of the same random bytes;
// the first difference, empty when none; `used` gets the threads the parallel call reports.
std::string Compare(std::int32_t rows, std::int32_t cols, double angle, int threads, int& used,
                    Layout layout = Layout::BottomUp) {
    Picture src(rows, cols, layout, 3), got(rows, cols, layout, 4), want(rows, cols);
    src.FillRandom(rows + 7);
    got.FillRandom(cols + 5);
    want.FillRandom(cols + 5);
    used = RotateBmpParallel(src.Table(), got.Table(), rows, cols, angle, threads);
    RotateBmp(src.Table(), want.Table(), rows, cols, angle);
    return rastertest::FirstDifference(got, want);
}

// Large enough to split, on every path, at counts of threads from one to more than there are
// processors: the same pixels, and no more threads than asked for or than there are (fewer
// where a thread woke too late to help).
TEST(RotateBmpParallel, GivesRotateBmpsPictureAtAnyCountOfThreads) {
    for (raster::CpuLimit limit :
         {raster::CpuLimit::None, raster::CpuLimit::Avx2, raster::CpuLimit::Portable}) {
        raster::LimitCpu(limit);
        SCOPED_TRACE(RotateBmpPathName(RotateBmpPathHere()));
        for (auto [rows, cols, angle] :
             {std::tuple{1000, 1000, 0.261799}, std::tuple{1500, 700, 3.92699},
              std::tuple{9000, 120, 1.2}, std::tuple{200, 8300, 0.02},
              std::tuple{777, 1313, -2.0}}) {
            for (int threads : {0, 1, 2, 3, 5, 8, 64}) {
                SCOPED_TRACE(rastertest::Describe(rows, cols, angle) + ", " +
                             std::to_string(threads) + " threads");
                int used = 0;
                ASSERT_EQ(Compare(rows, cols, angle, threads, used), "");
                const int most = threads == 0 ? kProcessors : std::min(threads, kProcessors);
                EXPECT_GE(used, 1);
                EXPECT_LE(used, std::max(most, 1));
                if (threads == 1) {
                    EXPECT_EQ(used, 1);
                }
            }
        }
    }
    raster::LimitCpu(raster::CpuLimit::None);
}

// Where threads may not or need not share the turn it runs on the calling thread alone: small
// pictures, rows not in address order (they could share bytes, and a band's rows another's), and
// a destination in the source's memory, which must be read in the closed form's order.
TEST(RotateBmpParallel, RunsOnTheCallingThreadWhereItMust) {
    int used = 0;
    EXPECT_EQ(Compare(400, 400, 0.261799, 0, used), "");
    EXPECT_EQ(used, 1) << "the demo's 400 x 400";
    EXPECT_EQ(Compare(1000, 1000, 2.0, 0, used, Layout::Scattered), "");
    EXPECT_EQ(used, 1) << "rows scattered in memory";

    for (std::int32_t shift : {0, 2}) {
        constexpr std::int32_t kSide = 900;
        Picture got(kSide + 2, kSide), want(kSide + 2, kSide);
        got.FillRandom(8);
        want.FillRandom(8);
        EXPECT_EQ(RotateBmpParallel(got.Table(), got.Table() + shift, kSide, kSide, 0.7, 0), 1);
        rastertest::ReferenceRotate(want.Table(), want.Table() + shift, kSide, kSide, 0.7);
        EXPECT_EQ(rastertest::FirstDifference(got, want), "") << "rows " << shift << " apart";
    }
}

// A large picture does split, rows bottom up or top down: over a few calls some thread beside the
// caller takes part (a call whose threads all woke late runs on the caller alone).
TEST(RotateBmpParallel, SplitsLargePicturesEitherWayUp) {
    if (kProcessors < 2) GTEST_SKIP() << "one processor";
    for (Layout layout : {Layout::BottomUp, Layout::TopDown}) {
        int most = 0;
        for (int call = 0; call < 20 && most < 2; ++call) {
            int used = 0;
            ASSERT_EQ(Compare(2000, 2000, 0.5 + call, 0, used, layout), "");
            most = std::max(most, used);
        }
        EXPECT_GE(most, 2) << rastertest::LayoutName(layout);
        EXPECT_LE(most, kProcessors);
    }
}

// The split begins at a working area of 512 x 512 pixels (README.md), of any shape. Above it
// the choice itself is checked: whether a helper wakes in time to take a band of a turn this
// short is the machine's affair (SplitsLargePicturesEitherWayUp sees them take part); below it
// the turn is seen to stay on the caller.
TEST(RotateBmpParallel, SplitsFromTheWorkingAreaOf512By512) {
    using raster::detail::SplitsIntoBands;
    const struct {
        std::int32_t Rows, Cols;
        bool Splits;
    } cases[] = {{512, 512, true},  {256, 1024, true},  {2048, 128, true}, {9000, 9000, true},
                 {511, 513, false}, {1024, 255, false}, {400, 400, false}, {1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rows) + " x " + std::to_string(c.Cols));
        for (int threads : {0, 2, 8})
            EXPECT_EQ(SplitsIntoBands(c.Rows, c.Cols, threads, false), c.Splits) << threads;
        EXPECT_FALSE(SplitsIntoBands(c.Rows, c.Cols, 1, false)) << "one thread asked for";
        EXPECT_FALSE(SplitsIntoBands(c.Rows, c.Cols, 1, true)) << "one thread asked for";
        EXPECT_TRUE(SplitsIntoBands(c.Rows, c.Cols, 0, true)) << "whatever the size";
        if (!c.Splits) {
            int used = 0;
            ASSERT_EQ(Compare(c.Rows, c.Cols, 0.3, 0, used), "");
            EXPECT_EQ(used, 1);
        }
    }
}

TEST(RotateBmpParallel, WritesNothingWithoutPixelsOrAFiniteAngle) {
    for (auto [rows, cols, angle] :
         {std::tuple{0, 1000, 0.5}, std::tuple{1000, 0, 0.5},
          std::tuple{1000, 1000, std::numeric_limits<double>::quiet_NaN()},
          std::tuple{1000, 1000, -std::numeric_limits<double>::infinity()}}) {
        Picture src(1000, 1000), got(1000, 1000), want(1000, 1000);
        src.FillRandom(1);
        got.FillRandom(2);
        want.FillRandom(2);
        EXPECT_EQ(RotateBmpParallel(src.Table(), got.Table(), rows, cols, angle, 0), 0);
        EXPECT_EQ(rastertest::FirstDifference(got, want), "");
    }
}

// Callers on several threads at once take turns at the pool: every picture is still its own
// turn, whole.
TEST(RotateBmpParallel, CallersOnSeveralThreadsEachGetTheirPicture) {
    constexpr std::int32_t kSide = 800;
    constexpr int kCallers = 4;
    Picture src(kSide, kSide);
    src.FillRandom(40);
    std::vector<std::string> failures(kCallers);
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < kCallers; ++t) {
            callers.emplace_back([&, t] {
                Picture got(kSide, kSide), want(kSide, kSide);
                for (int i = 0; i < 6 && failures[t].empty(); ++i) {
                    const double angle = 0.5 * t + 1.1 * i;
                    got.Fill(0);
                    want.Fill(0);
                    RotateBmpParallel(src.Table(), got.Table(), kSide, kSide, angle, 1 + t * 2);
                    RotateBmp(src.Table(), want.Table(), kSide, kSide, angle);
                    failures[t] = rastertest::FirstDifference(got, want);
                }
            });
        }
    }
    for (int t = 0; t < kCallers; ++t) EXPECT_EQ(failures[t], "") << "caller " << t;
}

} // namespace
