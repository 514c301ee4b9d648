// RotateBmp over the demo's animation (400 x 400, the 25 angles of one turn) through every path
// this processor has, beside OpenCV's nearest-neighbour warpAffine on the same picture and
// angles; each path back to back with OpenCV on random squares of 400 to 8000 pixels a side;
// ClearBmp and FillBmp beside memset of the same bytes. After the usual output a table gives the
// medians over the repetitions, their spread and the ratios. tools/plot-rotate-bench.py plots the
// sizes from the JSON output.
#include "bench/DemoAngles.h"
#include "raster/WorkerPool.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(RASTER_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

using namespace ximage3;

namespace {

constexpr int kSide = 400;

using bench::DemoAngles;

// Where a block's pixels live: the standard allocator's pages, or (hugePages, Linux) memory on
// 2 MiB boundaries that madvise hands to transparent huge pages, which the kernel's "madvise" mode
// gives only to memory that asks.
struct PixelAllocator {
    using value_type = std::uint8_t;
    template <class T>
    struct rebind {
        static_assert(std::is_same_v<T, std::uint8_t>, "pixels only");
        using other = PixelAllocator;
    };
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    bool hugePages = false;

    std::uint8_t* allocate(std::size_t n) {
        if (!hugePages) return std::allocator<std::uint8_t>{}.allocate(n);
        const std::size_t size = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, size);
        if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__)
        madvise(p, size, MADV_HUGEPAGE);
#endif
        return static_cast<std::uint8_t*>(p);
    }
    void deallocate(std::uint8_t* p, std::size_t n) {
        if (hugePages)
            std::free(p);
        else
            std::allocator<std::uint8_t>{}.deallocate(p, n);
    }
    bool operator==(const PixelAllocator&) const = default;
};

// A bottom-up block of rows, stride = width, as the control's bitmaps have it.
struct Block {
    Block(int rows, int cols, std::uint8_t fill = 0, bool hugePages = false)
        : bytes(static_cast<std::size_t>(rows) * cols, fill, PixelAllocator{hugePages}),
          table(std::max(rows, 2)) {
        for (int i = 0; i < rows; ++i) table[i] = bytes.data() + static_cast<std::size_t>(i) * cols;
    }
    std::vector<std::uint8_t, PixelAllocator> bytes;
    std::vector<std::uint8_t*> table;
};

// The demo's set-up: a 256 x 256 picture in the middle of a cleared 400 x 400 area.
Block DemoSource() {
    Block b(kSide, kSide);
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 256; ++k)
            b.table[72 + r][72 + k] = static_cast<std::uint8_t>((r * 7) ^ (k * 13) ^ (r * k >> 6));
    return b;
}

// A square of random bytes, the same for every path and for OpenCV.
Block RandomSquare(int side, bool hugePages = false) {
    Block b(side, side, 0, hugePages);
    std::uint32_t state = 12345;
    for (auto& byte : b.bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return b;
}

// One iteration is one animation: 25 calls. The counter gives the time per call.
void SetPerCall(benchmark::State& state, std::size_t calls) {
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * calls),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

using Clock = std::chrono::steady_clock;

// Runs f and adds its time, its writes included, to total.
template <class F>
void Timed(Clock::duration& total, F&& f) {
    const auto t0 = Clock::now();
    f();
    benchmark::ClobberMemory();
    total += Clock::now() - t0;
}

void BM_RotateBmp(benchmark::State& state) {
    Block src = DemoSource(), dst(kSide, kSide);
    const auto angles = DemoAngles();
    for (auto _ : state) {
        for (double a : angles) RotateBmp(src.table.data(), dst.table.data(), kSide, kSide, a);
        benchmark::DoNotOptimize(dst.bytes.data());
        benchmark::ClobberMemory();
    }
    SetPerCall(state, angles.size());
}
BENCHMARK(BM_RotateBmp)->Unit(benchmark::kMicrosecond);

void BM_RotatePath(benchmark::State& state) {
    const auto path = static_cast<raster::detail::RotatePath>(state.range(0));
    state.SetLabel(raster::detail::PathName(path));
    if (!raster::detail::PathAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    Block src = DemoSource(), dst(kSide, kSide);
    const auto angles = DemoAngles();
    for (auto _ : state) {
        for (double a : angles)
            raster::detail::RotateWithPath(path, src.table.data(), dst.table.data(), kSide, kSide,
                                           a);
        benchmark::DoNotOptimize(dst.bytes.data());
        benchmark::ClobberMemory();
    }
    SetPerCall(state, angles.size());
}
BENCHMARK(BM_RotatePath)
    ->Unit(benchmark::kMicrosecond)
    ->Arg(static_cast<int>(raster::detail::RotatePath::Exact))
    ->Arg(static_cast<int>(raster::detail::RotatePath::Portable))
    ->Arg(static_cast<int>(raster::detail::RotatePath::Avx2))
    ->Arg(static_cast<int>(raster::detail::RotatePath::Avx512));

#if defined(RASTER_BENCH_OPENCV)
// The closed form as an inverse affine map in OpenCV's terms: column X, row Y of the same block.
cv::Mat InverseMap(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double hc = kSide / 2, wc = kSide / 2;
    const double ox = 1 - kSide + wc, oy = 1 - kSide + hc;
    return (cv::Mat_<double>(2, 3) << c, s, wc + c * ox + s * oy, -s, c, hc + c * oy - s * ox);
}

void BM_OpenCvWarpAffine(benchmark::State& state) {
    cv::setNumThreads(1);
    Block src = DemoSource(), dst(kSide, kSide);
    cv::Mat in(kSide, kSide, CV_8UC1, src.bytes.data()),
        out(kSide, kSide, CV_8UC1, dst.bytes.data());
    std::vector<cv::Mat> maps;
    for (double a : DemoAngles()) maps.push_back(InverseMap(a));
    for (auto _ : state) {
        for (const cv::Mat& m : maps)
            cv::warpAffine(in, out, m, out.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                           cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(dst.bytes.data());
        benchmark::ClobberMemory();
    }
    SetPerCall(state, maps.size());
}
BENCHMARK(BM_OpenCvWarpAffine)->Unit(benchmark::kMicrosecond);

// The inverse map of the closed form for a square of any side.
cv::Mat InverseMapFor(int side, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double hc = side / 2, wc = side / 2;
    const double ox = 1 - side + wc, oy = 1 - side + hc;
    return (cv::Mat_<double>(2, 3) << c, s, wc + c * ox + s * oy, -s, c, hc + c * oy - s * ox);
}

// OpenCV's turn of `in` into `out` by the inverse map, as close to the closed form as it has.
void WarpNearest(const cv::Mat& in, cv::Mat& out, const cv::Mat& map) {
    cv::warpAffine(in, out, map, out.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                   cv::BORDER_TRANSPARENT);
}

// One path and OpenCV on the same random square and angle back to back, angle by angle over the
// demo's 25 angles, so that both see the same load on the machine. Counters: vs_opencv, the
// ratio of their times; ns_per_pixel and opencv_ns_per_pixel, each one's time per pixel.
void BM_RotateVsOpenCv(benchmark::State& state) {
    const auto path = static_cast<raster::detail::RotatePath>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    state.SetLabel(raster::detail::PathName(path));
    if (!raster::detail::PathAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    cv::setNumThreads(1);
    Block src = RandomSquare(side), ours(side, side), theirs(side, side);
    cv::Mat in(side, side, CV_8UC1, src.bytes.data());
    cv::Mat out(side, side, CV_8UC1, theirs.bytes.data());
    const auto angles = DemoAngles();
    std::vector<cv::Mat> maps;
    for (double a : angles) maps.push_back(InverseMapFor(side, a));
    Clock::duration oursTime{}, theirsTime{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < angles.size(); ++i) {
            Timed(oursTime, [&] {
                raster::detail::RotateWithPath(path, src.table.data(), ours.table.data(), side,
                                               side, angles[i]);
            });
            Timed(theirsTime, [&] { WarpNearest(in, out, maps[i]); });
        }
    }
    const double pixels =
        static_cast<double>(state.iterations()) * static_cast<double>(angles.size()) * side * side;
    state.counters["ns_per_pixel"] =
        std::chrono::duration<double, std::nano>(oursTime).count() / pixels;
    state.counters["opencv_ns_per_pixel"] =
        std::chrono::duration<double, std::nano>(theirsTime).count() / pixels;
    state.counters["vs_opencv"] = std::chrono::duration<double>(oursTime).count() /
                                  std::chrono::duration<double>(theirsTime).count();
}

// Paths by sizes: the demo's 400 x 400, and squares up to 8000 x 8000; 1024, 2048 and 4096 have
// rows a multiple of 1024 bytes apart, 3000 and 8000 do not (see bench/README.md). A large
// square takes seconds an iteration, so those run fewer repetitions.
template <bool kLarge>
void RotateVsOpenCvArgs(benchmark::internal::Benchmark* b) {
    using raster::detail::RotatePath;
    const std::vector<int> sides =
        kLarge ? std::vector<int>{3000, 4096, 8000} : std::vector<int>{400, 1024, 2048};
    for (int side : sides)
        for (RotatePath path : {RotatePath::Portable, RotatePath::Avx2, RotatePath::Avx512})
            b->Args({static_cast<int>(path), side});
}
BENCHMARK(BM_RotateVsOpenCv)->Unit(benchmark::kMillisecond)->Apply(RotateVsOpenCvArgs<false>);
BENCHMARK(BM_RotateVsOpenCv)
    ->Unit(benchmark::kMillisecond)
    ->Apply(RotateVsOpenCvArgs<true>)
    ->Repetitions(5);

// memcpy of a picture's bytes in bands on the pool that RotateBmpParallel uses, at a count of
// threads: the bound a parallel turn cannot beat, as it writes every byte and reads as many.
struct BandCopy {
    const std::uint8_t* from;
    std::uint8_t* to;
    std::size_t bytes, band;
};
int ParallelMemcpy(BandCopy& copy, int threads) {
    auto part = [](void* context, int i) {
        const auto& c = *static_cast<const BandCopy*>(context);
        const std::size_t at = static_cast<std::size_t>(i) * c.band;
        std::memcpy(c.to + at, c.from + at, std::min(c.band, c.bytes - at));
    };
    raster::detail::WorkerPool& pool = raster::detail::WorkerPool::Shared();
    const int helpers = threads <= 0 ? pool.Helpers() : std::min(threads - 1, pool.Helpers());
    const int parts = 4 * (helpers + 1);
    copy.band = (copy.bytes + parts - 1) / parts;
    return pool.Run(helpers, parts, part, &copy);
}

// RotateBmpParallel and OpenCV at the same count of threads (0: each one's default, every
// processor), back to back angle by angle over the demo's 25 angles with RotateBmp on one thread
// and a parallel memcpy of the same bytes, on a random square. Counters: each one's ns a pixel,
// and the parallel turn's time over OpenCV's (vs_opencv), over RotateBmp's (vs_rotatebmp) and
// over memcpy's (vs_memcpy); threads_used, what the parallel call reported.
void ParallelVsOpenCv(benchmark::State& state, bool hugePages) {
    const int threads = static_cast<int>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    cv::setNumThreads(threads == 0 ? -1 : threads); // below 0: OpenCV's default
    Block src = RandomSquare(side, hugePages), ours(side, side, 0, hugePages),
          theirs(side, side, 0, hugePages), single(side, side, 0, hugePages),
          copied(side, side, 0, hugePages);
    cv::Mat in(side, side, CV_8UC1, src.bytes.data());
    cv::Mat out(side, side, CV_8UC1, theirs.bytes.data());
    BandCopy copy{src.bytes.data(), copied.bytes.data(), src.bytes.size(), 0};
    const auto angles = DemoAngles();
    std::vector<cv::Mat> maps;
    for (double a : angles) maps.push_back(InverseMapFor(side, a));
    Clock::duration oursTime{}, theirsTime{}, singleTime{}, copyTime{};
    int used = 0;
    std::size_t calls = 0; // across iterations: over two, each comes first 25 times
    for (auto _ : state) {
        for (std::size_t i = 0; i < angles.size(); ++i) {
            Timed(singleTime,
                  [&] { RotateBmp(src.table.data(), single.table.data(), side, side, angles[i]); });
            // The parallel call that comes first after the one-thread turn finds the other
            // processors idle for milliseconds and pays for waking them, the second finds them
            // awake (bench/README.md): ours and OpenCV's take turns at coming first. The memcpy
            // comes last, after the pool's threads and OpenCV's have run: the bound at its best.
            auto turnOurs = [&] {
                Timed(oursTime, [&] {
                    used = RotateBmpParallel(src.table.data(), ours.table.data(), side, side,
                                             angles[i], threads);
                });
            };
            auto turnTheirs = [&] { Timed(theirsTime, [&] { WarpNearest(in, out, maps[i]); }); };
            if (calls++ % 2 == 0) {
                turnOurs();
                turnTheirs();
            } else {
                turnTheirs();
                turnOurs();
            }
            Timed(copyTime, [&] { ParallelMemcpy(copy, threads); });
        }
    }
    cv::setNumThreads(1);
    const double pixels =
        static_cast<double>(state.iterations()) * static_cast<double>(angles.size()) * side * side;
    auto perPixel = [&](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / pixels;
    };
    auto over = [](Clock::duration a, Clock::duration b) {
        return std::chrono::duration<double>(a).count() / std::chrono::duration<double>(b).count();
    };
    state.counters["ns_per_pixel"] = perPixel(oursTime);
    state.counters["opencv_ns_per_pixel"] = perPixel(theirsTime);
    state.counters["rotatebmp_ns_per_pixel"] = perPixel(singleTime);
    state.counters["memcpy_ns_per_pixel"] = perPixel(copyTime);
    state.counters["vs_opencv"] = over(oursTime, theirsTime);
    state.counters["vs_rotatebmp"] = over(oursTime, singleTime);
    state.counters["vs_memcpy"] = over(oursTime, copyTime);
    state.counters["threads_used"] = used;
}
void BM_ParallelVsOpenCv(benchmark::State& state) {
    ParallelVsOpenCv(state, false);
}
// The same with every picture on 2 MiB pages (PixelAllocator), OpenCV's as ours: what the page
// walks of rows one page apart cost each of them.
void BM_ParallelVsOpenCvHugePages(benchmark::State& state) {
    ParallelVsOpenCv(state, true);
}
// Threads 0 (each one's default), 1, 2, 4, 6 and 8, at 400, 2048 and 8000 pixels a side; 6 leaves
// two processors to other work, for runs pinned beside it.
void ParallelArgs(benchmark::internal::Benchmark* b) {
    for (int side : {400, 2048, 8000})
        for (int threads : {0, 1, 2, 4, 6, 8}) b->Args({threads, side});
}
BENCHMARK(BM_ParallelVsOpenCv)->Unit(benchmark::kMillisecond)->Apply(ParallelArgs)->Repetitions(5);
// Huge pages only where pictures span many of them.
void HugePageArgs(benchmark::internal::Benchmark* b) {
    for (int side : {2048, 8000})
        for (int threads : {0, 6, 8}) b->Args({threads, side});
}
BENCHMARK(BM_ParallelVsOpenCvHugePages)
    ->Unit(benchmark::kMillisecond)
    ->Apply(HugePageArgs)
    ->Repetitions(5);

// How often OpenCV's fixed-point map picks another source pixel than the closed form.
void PrintOpenCvAgreement() {
    cv::setNumThreads(1);
    Block src = DemoSource(), ours(kSide, kSide, 0x55), theirs(kSide, kSide, 0x55);
    cv::Mat in(kSide, kSide, CV_8UC1, src.bytes.data());
    cv::Mat out(kSide, kSide, CV_8UC1, theirs.bytes.data());
    std::size_t differ = 0, total = 0;
    for (double a : DemoAngles()) {
        RotateBmp(src.table.data(), ours.table.data(), kSide, kSide, a);
        cv::warpAffine(in, out, InverseMap(a), out.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                       cv::BORDER_TRANSPARENT);
        for (std::size_t i = 0; i < ours.bytes.size(); ++i)
            differ += ours.bytes[i] != theirs.bytes[i];
        total += ours.bytes.size();
    }
    std::printf("OpenCV %s against the closed form over the 25 angles: %zu of %zu pixels differ\n",
                CV_VERSION, differ, total);
}
#endif

// Where splitting pays: the turn split into bands on every processor whatever the size, back to
// back with RotateBmp on one thread, over the demo's 25 angles on random squares of 256 to 1024
// pixels a side. Counter vs_rotatebmp, the split's time over RotateBmp's; RotateBmpParallel runs on
// the calling thread below the size where it stays above 1.
void BM_SplitVsRotateBmp(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Block src = RandomSquare(side), split(side, side), single(side, side);
    const auto angles = DemoAngles();
    Clock::duration splitTime{}, singleTime{};
    for (auto _ : state) {
        for (double a : angles) {
            Timed(splitTime, [&] {
                raster::detail::RotateInBands(src.table.data(), split.table.data(), side, side, a,
                                              0, true);
            });
            Timed(singleTime,
                  [&] { RotateBmp(src.table.data(), single.table.data(), side, side, a); });
        }
    }
    state.counters["vs_rotatebmp"] = std::chrono::duration<double>(splitTime).count() /
                                     std::chrono::duration<double>(singleTime).count();
}
BENCHMARK(BM_SplitVsRotateBmp)
    ->Unit(benchmark::kMicrosecond)
    ->Arg(256)
    ->Arg(400)
    ->Arg(512)
    ->Arg(640)
    ->Arg(800)
    ->Arg(1024);

// Byte blocks: the demo's 400 x 400 bitmap (in cache) and a 2048 x 2048 one (beyond it). Each
// iteration times the routine and memset of the same bytes with the same value back to back, so
// that both see the same load on the machine; the counters give each one's time per call and
// the throughput ratio routine / memset.
template <bool kClear>
void BM_BlockVsMemset(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int side = static_cast<int>(state.range(0));
    const std::uint8_t value = kClear ? 0 : 0x5A;
    Block b(side, side, 1);
    Clock::duration routine{}, plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if constexpr (kClear)
            ClearBmp(b.table.data(), static_cast<std::uint32_t>(side), side);
        else
            FillBmp(b.table.data(), static_cast<std::uint32_t>(side),
                    static_cast<std::uint32_t>(side), value);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memset(b.bytes.data(), value, b.bytes.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        routine += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["routine_ns"] = std::chrono::duration<double, std::nano>(routine).count() / n;
    state.counters["memset_ns"] = std::chrono::duration<double, std::nano>(plain).count() / n;
    state.counters["vs_memset"] = std::chrono::duration<double>(plain).count() /
                                  std::chrono::duration<double>(routine).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * side * side);
}
BENCHMARK_TEMPLATE(BM_BlockVsMemset, true)->Name("BM_ClearBmpVsMemset")->Arg(400)->Arg(2048);
BENCHMARK_TEMPLATE(BM_BlockVsMemset, false)->Name("BM_FillBmpVsMemset")->Arg(400)->Arg(2048);

// Collects the real time of every repetition per benchmark, then prints medians and ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            // Time per call for RotateBmp, per block for the byte routines, in nanoseconds.
            const auto perCall = run.counters.find("per_call");
            const double ns = perCall != run.counters.end()
                                  ? perCall->second.value * 1e9
                                  : run.GetAdjustedRealTime() *
                                        benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                        benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[name].push_back(ns);
            for (const char* counter :
                 {"vs_memset", "vs_opencv", "vs_rotatebmp", "vs_memcpy", "ns_per_pixel",
                  "opencv_ns_per_pixel", "rotatebmp_ns_per_pixel", "memcpy_ns_per_pixel",
                  "threads_used"})
                if (const auto ratio = run.counters.find(counter); ratio != run.counters.end())
                    ratios_[name + " " + counter].push_back(ratio->second.value);
            if (label_.count(name) == 0) label_[name] = run.report_label;
        }
        // Shows the aggregates (mean, median, stddev, cv) only; single runs when not repeated.
        std::vector<Run> shown;
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate || runs.size() == 1) shown.push_back(run);
        ConsoleReporter::ReportRuns(shown);
    }

    void PrintSummary() const {
        std::printf("\nMedians over the repetitions (min .. max), 400 x 400 unless named:\n");
        const double opencv = Median("BM_OpenCvWarpAffine");
        for (const auto& [name, t] : times_) {
            std::vector<double> s = t;
            std::sort(s.begin(), s.end());
            if (ratios_.count(name + " vs_memset") || ratios_.count(name + " vs_opencv") ||
                ratios_.count(name + " vs_rotatebmp"))
                continue;
            std::printf("  %-28s %-9s %10.1f ns  (%.1f .. %.1f)", name.c_str(),
                        label_.at(name).c_str(), Median(name), s.front(), s.back());
            if (name.rfind("BM_Rotate", 0) == 0 && opencv > 0)
                std::printf("   %.3f x OpenCV", Median(name) / opencv);
            std::printf("\n");
        }
#if defined(RASTER_BENCH_OPENCV)
        if (opencv == 0) std::printf("  (OpenCV not measured in this run: no ratios)\n");
#else
        std::printf("  (built without OpenCV: no comparison)\n");
#endif
        std::printf("Measured back to back (median ratio, min .. max over the repetitions):\n");
        for (const auto& [name, r] : ratios_) {
            const std::string kind = name.substr(name.find(' ') + 1);
            const char* what = kind == "vs_memset"      ? "throughput x memset"
                               : kind == "vs_opencv"    ? "time x OpenCV"
                               : kind == "vs_rotatebmp" ? "time x RotateBmp"
                               : kind == "vs_memcpy"    ? "time x memcpy"
                                                        : nullptr;
            if (what == nullptr) continue;
            const std::string run = name.substr(0, name.find(' '));
            std::printf("  %-36s %-9s %s %.3f  (%.3f .. %.3f)\n", name.c_str(),
                        label_.at(run).c_str(), what, MedianOf(r),
                        *std::min_element(r.begin(), r.end()),
                        *std::max_element(r.begin(), r.end()));
            if (kind != "vs_opencv") continue;
            std::printf("  %-36s %-9s ns/pixel %.3f, OpenCV %.3f", "", "",
                        MedianOf(ratios_.at(run + " ns_per_pixel")),
                        MedianOf(ratios_.at(run + " opencv_ns_per_pixel")));
            for (const char* other : {"rotatebmp_ns_per_pixel", "memcpy_ns_per_pixel"})
                if (const auto it = ratios_.find(run + " " + other); it != ratios_.end())
                    std::printf(", %s %.3f", other, MedianOf(it->second));
            if (const auto it = ratios_.find(run + " threads_used"); it != ratios_.end())
                std::printf(", threads %.0f", MedianOf(it->second));
            std::printf("\n");
        }
    }

private:
    double Median(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : MedianOf(it->second);
    }
    static double MedianOf(std::vector<double> s) {
        if (s.empty()) return 0;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }

    // Names in order with their numbers compared as numbers: /400 before /1024.
    struct NaturalOrder {
        bool operator()(const std::string& a, const std::string& b) const {
            std::size_t i = 0, j = 0;
            while (i < a.size() && j < b.size()) {
                if (std::isdigit(static_cast<unsigned char>(a[i])) &&
                    std::isdigit(static_cast<unsigned char>(b[j]))) {
                    std::size_t ei = i, ej = j;
                    while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
                    while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
                    const long long x = std::stoll(a.substr(i, ei - i));
                    const long long y = std::stoll(b.substr(j, ej - j));
                    if (x != y) return x < y;
                    i = ei;
                    j = ej;
                } else {
                    if (a[i] != b[j]) return a[i] < b[j];
                    ++i;
                    ++j;
                }
            }
            return a.size() - i < b.size() - j;
        }
    };
    std::map<std::string, std::vector<double>, NaturalOrder> times_;
    std::map<std::string, std::vector<double>, NaturalOrder> ratios_;
    std::map<std::string, std::string> label_;
};

} // namespace

int main(int argc, char** argv) {
    // Defaults that give medians and a spread with the benchmarks interleaved; any flag given on
    // the command line comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=15";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.1";
    args.insert(args.begin() + 1, {reps, interleave, minTime});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
#if defined(RASTER_BENCH_OPENCV)
    PrintOpenCvAgreement();
#else
    std::printf("Built without OpenCV: RotateBmp is measured without the comparison.\n");
#endif
    std::printf("RotateBmp uses the %s path here.\n",
                raster::detail::PathName(raster::detail::BestPath()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
