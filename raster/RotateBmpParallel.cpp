// RotateBmp split into bands of rows for the threads of WorkerPool: each thread takes the next
// band as it comes free and turns it through the path RotateBmp takes, in that path's own order
// of tiles and columns of tiles, so that every band's sources stay in its processor's caches as
// they do for a whole picture on one thread. raster/PATHS.md says when it splits and why.
#include "raster/WorkerPool.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ximage3 {

namespace raster::detail {
namespace {

// Below this many pixels the turn stays on the calling thread: there waking the helpers cost about
// as much as they saved. Split on 8 processors, 1.14 times RotateBmp's time at 256², 0.80 at 400²
// with its worst repetitions slower than one thread, 0.64 at 512² (bench/README.md).
constexpr std::int64_t kParallelPixels = std::int64_t{512} * 512;
// From this many pixels the helpers are woken before the caller's checks and setup: at 512² to
// 800², turned back to back, a call took 1.1 to 1.4 times as long so, at 1024² the same.
constexpr std::int64_t kRousePixels = std::int64_t{1024} * 1024;
// Each band takes this fraction of the rows still left, times the threads, in whole bands of
// kBandRows: large bands first, small ones last, so that threads that come late or are held up by
// the machine's other work leave little at the end to wait for. At 2048² on 8 threads (a scratch
// harness timing each band, machine loaded) the threads' finishing times spread over 0.1 to 0.2
// ms against 0.4 to 0.7 ms with four equal bands a thread, and a turn took 0.7 to 1.0 times as
// long; at 8000², within the noise. A third of a thread's share did no better than a half.
constexpr int kSharesAThread = 2;
// The least rows a band takes but the last: few bands start cold (a band's first rows find no
// source lines asked for ahead; the paths ask two 16-row bands on). Not told apart from 16 rows
// in the noise here.
constexpr std::int32_t kLeastBandRows = 4 * kBandRows;

// The row after a band that starts at `at`: it takes 1/shares of the rows left, at least
// kLeastBandRows, a multiple of kBandRows (so that bands of 16 rows fall as on one thread) but
// for the last.
std::int32_t BandEnd(std::int32_t rows, std::int32_t shares, std::int32_t at) {
    const std::int32_t share = (rows - at) / shares / kBandRows * kBandRows;
    return at + std::min(std::max(share, kLeastBandRows), rows - at);
}

// The first row of band `band`: a step for each band before it (about 50 bands at 8000 rows
// on 8 threads), against a band's tens of thousands of pixels.
std::int32_t BandStart(std::int32_t rows, std::int32_t shares, std::int32_t band) {
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < band && at < rows; ++i) at = BandEnd(rows, shares, at);
    return at;
}

// True when the rows lie in address order, either way, each at least cols bytes from the one
// before: then no two share a byte, and threads may write them at once.
bool RowsApart(std::uint8_t* const* rows, std::int32_t count, std::int32_t cols) {
    if (count < 2) return true;
    const bool up = rows[1] > rows[0];
    const auto n = static_cast<std::uintptr_t>(cols);
    for (std::int32_t i = 1; i < count; ++i) {
        const auto a = reinterpret_cast<std::uintptr_t>(rows[i - 1]);
        const auto b = reinterpret_cast<std::uintptr_t>(rows[i]);
        if (up ? b < a || b - a < n : a < b || a - b < n) return false;
    }
    return true;
}

struct Turn {
    RotatePath path;
    const GuardedSetup* setup;
    std::uint8_t* const* src;
    std::uint8_t* const* dst;
    std::int32_t shares; // for BandStart
};

void TurnBand(void* context, int band) {
    const Turn& t = *static_cast<const Turn*>(context);
    GuardedSetup g = *t.setup;
    g.firstRow = BandStart(g.rows, t.shares, band);
    g.endRow = BandEnd(g.rows, t.shares, g.firstRow);
    RotateGuarded(t.path, g, t.src, t.dst);
}

} // namespace

bool SplitsIntoBands(std::int32_t rows, std::int32_t cols, int threads, bool whateverTheSize) {
    return threads != 1 && (whateverTheSize || std::int64_t{rows} * cols >= kParallelPixels);
}

int RotateInBands(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
                  double angle, int threads, bool whateverTheSize) {
    if (rows <= 0 || cols <= 0 || !std::isfinite(angle)) return 0;
    const bool split = SplitsIntoBands(rows, cols, threads, whateverTheSize);
    WorkerPool* pool = nullptr;
    int helpers = 0;
    if (split) {
        pool = &WorkerPool::Shared();
        helpers = threads <= 0 ? pool->Helpers() : std::min(threads - 1, pool->Helpers());
        // Woken first, so that their wake-up overlaps the checks and setup below (raster/PATHS.md:
        // at 2048² 0.27 to 0.31 × OpenCV's in place of 0.30 to 0.35). Below kRousePixels the
        // setup is too short to cover a second round of wake-ups, and it cost.
        if (std::int64_t{rows} * cols >= kRousePixels) pool->Rouse(helpers);
    }
    const SinCos sc = AngleSinCos(angle);
    GuardedSetup g;
    // Shared memory: one thread, in the closed form's order, as RotateBmp.
    if (MayOverlap(src, dst, rows, cols) || !MakeGuardedSetup(sc, rows, cols, g)) {
        RotateExactAll(sc, src, dst, rows, cols);
        return 1;
    }
    const RotatePath path = BestPath();
    if (!split || rows < 2 * kBandRows || !RowsApart(dst, rows, cols)) {
        RotateGuarded(path, g, src, dst);
        return 1;
    }
    const std::int32_t shares = (helpers + 1) * kSharesAThread;
    std::int32_t bands = 0;
    for (std::int32_t at = 0; at < rows; ++bands) at = BandEnd(rows, shares, at);
    Turn turn{path, &g, src, dst, shares};
    return pool->Run(helpers, bands, TurnBand, &turn);
}

} // namespace raster::detail

int RotateBmpParallel(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
                      double angle, int threads) {
    return raster::detail::RotateInBands(src, dst, rows, cols, angle, threads, false);
}

} // namespace ximage3
