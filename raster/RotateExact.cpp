// The exact form of RotateBmp in long double, pixel by pixel. Built with -fno-math-errno, so that
// std::lrint(long double) is the x87 integer store in the current rounding mode (round to
// nearest, ties to even) instead of a library call per pixel.
#include "raster/detail/rotate.h"
#include "raster/detail/tiles.h"

#include <cmath>
#include <cstdint>

namespace ximage3 {

namespace raster::detail {
namespace {

// Destination pixel at coordinates (x, y) with the source row and column from the closed form;
// written only when the source pixel lies inside the source area.
inline void ExactPixel(long double c, long double s, std::uint8_t* const* src, std::int64_t rows,
                       std::int64_t cols, std::int64_t hc, std::int64_t wc, long double y,
                       long double x, std::uint8_t* out) {
    const long double v = y * c - x * s;
    const std::int64_t row = hc + std::lrint(v);
    if (row < 0 || row >= rows) return;
    const long double u = x * c + y * s;
    const std::int64_t col = wc + std::lrint(u);
    if (col < 0 || col >= cols) return;
    *out = src[row][col];
}

} // namespace

void RotateExactSpan(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* dstRow,
                     std::int32_t r, std::int32_t kBegin, std::int32_t kEnd) {
    const std::int64_t y = std::int64_t{r} + 1 - g.rows + g.hc;
    const std::int64_t x0 = std::int64_t{1} - g.cols + g.wc;
    for (std::int32_t k = kEnd; k-- > kBegin;) {
        ExactPixel(g.cosL, g.sinL, src, g.rows, g.cols, g.hc, g.wc, static_cast<long double>(y),
                   static_cast<long double>(x0 + k), dstRow + k);
    }
}

void RewriteMarked(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* dstRow,
                   std::int32_t r, std::int32_t begin, const std::uint8_t* marks,
                   std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        for (unsigned rest = marks[i]; rest != 0; rest &= rest - 1) {
            const auto at = static_cast<std::int32_t>(begin + 8 * static_cast<std::int64_t>(i) +
                                                      __builtin_ctz(rest));
            RotateExactSpan(g, src, dstRow, r, at, at + 1);
        }
    }
}

void RotateExactTiles(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    VisitTiles(g, [&](std::int32_t r, const RowPlan&, std::int32_t begin, std::int32_t end) {
        RotateExactSpan(g, src, dst[r], r, begin, end);
    });
}

void RotateExactAll(const SinCos& sc, std::uint8_t* const* src, std::uint8_t* const* dst,
                    std::int32_t rows, std::int32_t cols) {
    RotateExactRows(sc, src, dst, rows, cols, 0, rows);
}

void RotateExactRows(const SinCos& sc, std::uint8_t* const* src, std::uint8_t* const* dst,
                     std::int32_t rows, std::int32_t cols, std::int32_t firstRow,
                     std::int32_t endRow) {
    const std::int64_t hc = static_cast<std::uint32_t>(rows) / 2u;
    const std::int64_t wc = static_cast<std::uint32_t>(cols) / 2u;
    // Top row first, y = H/2 at row H - 1; rightmost column first, x = W/2. With distinct source
    // and destination memory the order does not matter; with shared memory it decides what is
    // read.
    std::int64_t y = hc - (std::int64_t{rows} - endRow);
    for (std::int32_t r = endRow; r-- > firstRow; --y) {
        std::uint8_t* out = dst[r];
        std::int64_t x = wc;
        for (std::int32_t k = cols; k-- > 0; --x) {
            ExactPixel(sc.cos, sc.sin, src, rows, cols, hc, wc, static_cast<long double>(y),
                       static_cast<long double>(x), out + k);
        }
    }
}

} // namespace raster::detail

} // namespace ximage3
