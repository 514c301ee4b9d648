// RotateBmp's choice of evaluation path, and what every path shares: the test for rows one
// stride apart and for source and destination memory that overlap. raster/PATHS.md says which
// path runs when.
#include "raster/CpuFeatures.h"
#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ximage3 {

namespace raster::detail {

// True when each rows[i] lies exactly i * stride bytes from rows[0] and the block's whole reach
// stays below 2^31 bytes, so that offsets within it fit 32 bits. The stride is negative when later
// rows lie at lower addresses: 768 rows of 1021 columns, 1024 bytes apart downwards, give -1024
// and a reach of 1024 * 767 + 1021 = 786429. On false, stride is left at 0.
bool ConstantStride(std::uint8_t* const* rows, std::int32_t rowCount, std::int32_t cols,
                    std::int32_t& stride) {
    stride = 0;
    // A single row has no distance to measure: it counts as strided, with stride 0.
    if (rowCount < 2) return true;
    const auto first = reinterpret_cast<std::uintptr_t>(rows[0]);
    // Unsigned wrap-around gives the signed distance in two's complement.
    const auto step = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(rows[1]) - first);
    const std::int64_t span = (step < 0 ? -step : step);
    if (span > (std::int64_t{1} << 31) / rowCount) return false; // keeps the product below
    if (span * (rowCount - 1) + cols >= (std::int64_t{1} << 31)) return false;
    for (std::int32_t i = 2; i < rowCount; ++i) {
        const auto at =
            static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(rows[i]) - first);
        // Compared with the first row, not the one before, so one stray pointer anywhere ends the
        // test. The product cannot overflow, since the reach was bounded above.
        if (at != step * i) return false;
    }
    // Loses nothing: with two rows or more, the check by division keeps the distance to 2^30 at
    // most.
    stride = static_cast<std::int32_t>(step);
    return true;
}

const char* PathName(RotatePath path) {
    switch (path) {
    case RotatePath::Exact:
        return "exact";
    case RotatePath::Portable:
        return "portable";
    case RotatePath::Avx2:
        return "avx2";
    case RotatePath::Avx512:
        return "avx512";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

bool PathAvailable(RotatePath path) {
    switch (path) {
    case RotatePath::Exact:
    case RotatePath::Portable:
        return true;
#if defined(RASTER_HAVE_X86_PATHS)
    case RotatePath::Avx2:
        return raster::ThisCpu().avx2;
    case RotatePath::Avx512:
        return raster::ThisCpu().avx512;
#else
    case RotatePath::Avx2:
    case RotatePath::Avx512:
        return false;
#endif
    }
    return false;
}

// Widest vectors first. Portable needs no processor check, so there is always an answer, and Exact
// is never chosen here.
RotatePath BestPath() {
    if (PathAvailable(RotatePath::Avx512)) return RotatePath::Avx512;
    if (PathAvailable(RotatePath::Avx2)) return RotatePath::Avx2;
    return RotatePath::Portable;
}

// Compares the two address ranges from lowest row to highest, not row against row: pictures whose
// rows interleave without sharing a byte also count as overlapping, which costs only the faster
// path. Needs at least one row, as it reads src[0] and dst[0].
bool MayOverlap(std::uint8_t* const* src, std::uint8_t* const* dst, std::int32_t rows,
                std::int32_t cols) {
    auto lo = [](std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::uintptr_t srcLo = lo(src[0]), srcHi = srcLo, dstLo = lo(dst[0]), dstHi = dstLo;
    for (std::int32_t i = 1; i < rows; ++i) {
        const std::uintptr_t a = lo(src[i]), b = lo(dst[i]);
        srcLo = a < srcLo ? a : srcLo;
        srcHi = a > srcHi ? a : srcHi;
        dstLo = b < dstLo ? b : dstLo;
        dstHi = b > dstHi ? b : dstHi;
    }
    const auto n = static_cast<std::uintptr_t>(cols);
    // Half-open ranges: with cols = 100, source rows at 1000 to 1900 end at 2000, and a
    // destination starting at 2000 does not overlap.
    return srcLo < dstHi + n && dstLo < srcHi + n;
}

void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, double angle) {
    if (rows <= 0 || cols <= 0 || !std::isfinite(angle)) return;
    RotateWithPath(path, src, dst, rows, cols, AngleSinCos(angle));
}

void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, const SinCos& sc) {
    RotateRowsWithPath(path, src, dst, rows, cols, sc, 0, rows);
}

// Turns destination rows firstRow up to but not including endRow. Here rows and cols stay those of
// the whole picture, since the setup and the overlap test depend on them. The range is not
// clipped, so callers pass one inside the picture.
void RotateRowsWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                        std::int32_t cols, const SinCos& sc, std::int32_t firstRow,
                        std::int32_t endRow) {
    if (rows <= 0 || cols <= 0 || firstRow >= endRow) return;
    GuardedSetup g;
    // The order matters: g is made only once the memory is known to be apart, and the exact branch
    // does not use it.
    if (MayOverlap(src, dst, rows, cols) || !MakeGuardedSetup(sc, rows, cols, g)) {
        RotateExactRows(sc, src, dst, rows, cols, firstRow, endRow);
        return;
    }
    g.firstRow = firstRow;
    g.endRow = endRow;
    RotateGuarded(path, g, src, dst);
}

// Expects a setup that MakeGuardedSetup accepted and memory that passed MayOverlap. The processor
// is not checked here: a vector path must be one that PathAvailable allows. The setup is only
// read, so several threads may each pass their own band.
void RotateGuarded(RotatePath path, const GuardedSetup& g, std::uint8_t* const* src,
                   std::uint8_t* const* dst) {
    switch (path) {
    case RotatePath::Exact:
        RotateExactTiles(g, src, dst);
        return;
    case RotatePath::Portable:
        RotatePortable(g, src, dst);
        return;
#if defined(RASTER_HAVE_X86_PATHS)
    case RotatePath::Avx2:
        RotateAvx2(g, src, dst);
        return;
    case RotatePath::Avx512:
        RotateAvx512(g, src, dst);
        return;
#else
    // A build without the vector paths still turns the picture when one is named outright.
    case RotatePath::Avx2:
    case RotatePath::Avx512:
        RotatePortable(g, src, dst);
        return;
#endif
    }
}

} // namespace raster::detail

void RotateBmp(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
               double angle) {
    using namespace raster::detail;
    RotateWithPath(BestPath(), src, dst, rows, cols, angle);
}

void RotateBmpRows(std::uint8_t** src, std::uint8_t** dst, std::int32_t rows, std::int32_t cols,
                   double angle, std::int32_t firstRow, std::int32_t rowCount) {
    using namespace raster::detail;
    if (rows <= 0 || cols <= 0 || rowCount <= 0 || !std::isfinite(angle)) return;
    // Rows outside the picture are none of its rows: the band is clipped to them.
    const std::int64_t first = firstRow < 0 ? 0 : firstRow;
    // Summed in 64 bits, so a large firstRow plus rowCount cannot overflow. With 100 rows,
    // firstRow 90 and rowCount 20 give rows 90 to 99; firstRow -5 and rowCount 20 give 0 to 14.
    const std::int64_t end = std::min(std::int64_t{firstRow} + rowCount, std::int64_t{rows});
    if (first >= end) return;
    RotateRowsWithPath(BestPath(), src, dst, rows, cols, AngleSinCos(angle),
                       static_cast<std::int32_t>(first), static_cast<std::int32_t>(end));
}

// Tells what BestPath picks on this processor; a call whose memory overlaps or whose setup is
// refused still takes the exact form.
RotateBmpPath RotateBmpPathHere() {
    switch (raster::detail::BestPath()) {
    case raster::detail::RotatePath::Avx512:
        return RotateBmpPath::Avx512;
    case raster::detail::RotatePath::Avx2:
        return RotateBmpPath::Avx2;
    case raster::detail::RotatePath::Exact:
    case raster::detail::RotatePath::Portable:
        break;
    }
    return RotateBmpPath::Portable;
}

const char* RotateBmpPathName(RotateBmpPath path) {
    switch (path) {
    case RotateBmpPath::Avx512:
        return "AVX-512";
    case RotateBmpPath::Avx2:
        return "AVX2";
    case RotateBmpPath::Portable:
        return "portable";
    }
    return "?";
}

} // namespace ximage3
