#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace raster::detail {

/*
 * Guarded evaluation in fixed point
 * ---------------------------------
 * The exact form rounds U = RN64(RN64(x*c) + RN64(y*s)) to the nearest integer, ties to even, where
 * c and s are the long double cosine and sine and RN64 rounds to a 64-bit significand; likewise
 * V = RN64(RN64(y*c) - RN64(x*s)). The source column is W/2 + [U], the source row H/2 + [V].
 *
 * The guarded paths work in N-bit two's complement integers (N = 64 for the portable path, 32 for
 * the vector lanes) with F fraction bits, in units of 2^-F:
 *     C = round(c 2^F), S = round(s 2^F)           once per call; |C - c 2^F| <= 1/2
 *     Ku = round((y*s + W/2 + 1/2) 2^F) + b        once per row, the sum in long double,
 *     Kv = round((y*c + H/2 + 1/2) 2^F) + b        the scaling by 2^F exact
 *     U* = Ku + x*C,  V* = Kv - x*S                per pixel, exact integers
 * Let M = max(W/2, H/2), so |x| and |y| are at most M, let Z bound |U| + W/2 + 2 and |V| + H/2 + 2
 * over a row and 16 lanes past its end, and let F be the largest with Z 2^F + b < 2^(N-1), so that
 * nothing overflows. With T = U + W/2 + 1/2 and beta = b 2^-F, the error of U* 2^-F against
 * T + beta comes from
 *     the rounding of Ku:                                    at most 1/2 unit
 *     the two long double roundings in the row constant:    2^-63 Z, at most 2^(N-64) units
 *     C against c 2^F, times x:                              at most M/2 units
 *     U against x*c + y*s:                                   (2 + 2^-64) 2^-64 Z, below 1 unit
 * so |U* 2^-F - (T + beta)| < e with e = E units, E = M + 3. V* alike with H/2 and c, s swapped.
 *
 * The test. The paths take the threshold G = P units, the least power of two with P >= 2E, and
 * b = P - E (so beta >= e and G = b + E), n = U* >> F (an arithmetic shift: the floor) and the
 * fraction g = U* - n 2^F, the low F bits. If g >= G then
 *     T > U* 2^-F - beta - e >= n + (G - b - E) 2^-F = n   and   T < U* 2^-F - beta + e < n + 1,
 * so T lies strictly inside (n, n + 1): U lies in (n - W/2 - 1/2, n - W/2 + 1/2), and n is the
 * exact source column W/2 + [U]. Every lane with g < G in either sum is recomputed in long double
 * by the exact form: that covers all sums within e of a rounding boundary k + 1/2, and the ties
 * exactly at k + 1/2, which the exact form rounds to even. No floating-point rounding takes part
 * in the lanes, so neither the compiler's contraction nor the lane width changes anything. As G is
 * a power of two, g < G is one test of the fraction bits from log2(G) up: all of them zero.
 *
 * At 400 x 400 the 64-bit band is about 3e-14 wide (F = 54) and the 32-bit one about 1.2e-4
 * (F = 22, G = 512): the vector paths recompute about one pixel in 4,000 on ordinary angles. At
 * angles whose sine or cosine lies within the band of a fraction with a small power-of-two
 * denominator whole lines of pixels fall into it; they are slower, and still exact.
 */
namespace {

// See above. Int is std::int64_t or std::int32_t.
template <class Int>
FixedBand<Int> MakeFixedBand(const SinCos& sc, std::int32_t rows, std::int32_t cols) {
    constexpr int kBits = std::numeric_limits<Int>::digits; // N - 1
    const long double limit = std::ldexp(1.0L, kBits);
    FixedBand<Int> b{};
    const long double hc = rows / 2, wc = cols / 2;
    const long double m = hc > wc ? hc : wc;
    const long double z = (m + 16) * (std::fabs(sc.cos) + std::fabs(sc.sin)) + m + 2;
    const std::int64_t e = static_cast<std::int64_t>(m) + 3; // in units of 2^-shift
    std::int64_t threshold = 1;
    while (threshold < 2 * e) threshold *= 2;
    const std::int64_t bias = threshold - e;
    int shift = 0;
    while (shift < kBits - 1 && std::ldexp(z, shift + 1) + bias < limit) ++shift;
    // The band must be narrow beside the unit, and the sums must stay in range.
    if (shift < 12 || threshold > (std::int64_t{1} << (shift - 4)) ||
        !(std::ldexp(z, shift) + bias < limit))
        return b;
    b.shift = shift;
    b.cos = static_cast<Int>(std::llrint(std::ldexp(sc.cos, shift)));
    b.sin = static_cast<Int>(std::llrint(std::ldexp(sc.sin, shift)));
    b.bias = static_cast<Int>(bias);
    b.threshold = static_cast<Int>(threshold);
    b.usable = true;
    return b;
}

template <class Int>
void RowSums(const GuardedSetup& g, const FixedBand<Int>& band, std::int32_t r, Int& u, Int& v) {
    const long double y = r + 1 - g.rows + g.hc;
    const long double scale = static_cast<long double>(std::int64_t{1} << band.shift); // exact
    const long double su = (y * g.sinL + (g.wc + 0.5L)) * scale;
    const long double sv = (y * g.cosL + (g.hc + 0.5L)) * scale;
    // Rounded in the current mode, to nearest: one x87 store, where truncation would switch the
    // control word twice for each (this file is built without errno from the maths functions).
    // Truncation would be as exact: its error, below one unit, keeps the sum of the error terms
    // at the top of this file under M/2 + 3, inside E; rounding is chosen for speed alone.
    u = static_cast<Int>(std::llrint(su) + band.bias);
    v = static_cast<Int>(std::llrint(sv) + band.bias);
}

} // namespace

void FixedRowSums(const GuardedSetup& g, std::int32_t r, std::int64_t& u, std::int64_t& v) {
    RowSums(g, g.fx64, r, u, v);
}

void FixedRowSums(const GuardedSetup& g, std::int32_t r, std::int32_t& u, std::int32_t& v) {
    RowSums(g, g.fx32, r, u, v);
}

bool MakeGuardedSetup(const SinCos& sc, std::int32_t rows, std::int32_t cols, GuardedSetup& g) {
    constexpr std::int32_t kMaxCount = std::int32_t{1} << 26;
    if (rows <= 0 || cols <= 0 || rows > kMaxCount || cols > kMaxCount) return false;
    if (!std::isfinite(sc.sin) || !std::isfinite(sc.cos)) return false;
    g.rows = rows;
    g.cols = cols;
    g.hc = rows / 2;
    g.wc = cols / 2;
    g.sinL = sc.sin;
    g.cosL = sc.cos;
    const auto s = static_cast<double>(sc.sin), c = static_cast<double>(sc.cos);
    const double flat = std::ldexp(1.0, -600);
    g.inverseCos = std::fabs(c) < flat ? 0.0 : 1.0 / c;
    g.inverseMinusSin = std::fabs(s) < flat ? 0.0 : -1.0 / s;
    g.fx64 = MakeFixedBand<std::int64_t>(sc, rows, cols);
    g.fx32 = MakeFixedBand<std::int32_t>(sc, rows, cols);
    return g.fx64.usable;
}

namespace {

// The interval of x where lo <= x * slope + offset <= hi, clipped to [xMin, xMax], given the
// inverse 1 / slope, or 0 for a slope so flat (below 2^-600) that over at most 2^27 columns
// the sum does not move. A division by multiplication rounds twice, far below the margins the
// callers keep.
void Clip(double inverse, double offset, double lo, double hi, double& xMin, double& xMax) {
    if (inverse == 0) {
        if (offset < lo || offset > hi) xMax = xMin - 1; // empty
        return;
    }
    double a = (lo - offset) * inverse, b = (hi - offset) * inverse;
    if (a > b) std::swap(a, b);
    xMin = a > xMin ? a : xMin;
    xMax = b < xMax ? b : xMax;
}

// The interval of x in row r where both sums, in double, lie within [uLo, uHi] and [vLo, vHi]:
// the column sum T = y*sin + x*cos + W/2 + 1/2 and the row sum y*cos - x*sin + H/2 + 1/2, whose
// floors are the source column and row. Relative rounding here is 2^-50 on values below 2^28.
bool SumInterval(const GuardedSetup& g, std::int32_t r, double uLo, double uHi, double vLo,
                 double vHi, double& xMin, double& xMax) {
    const double y = static_cast<double>(r + 1 - g.rows + g.hc);
    const auto s = static_cast<double>(g.sinL), c = static_cast<double>(g.cosL);
    const double ku = y * s + (g.wc + 0.5), kv = y * c + (g.hc + 0.5);
    const double x0 = 1.0 - g.cols + g.wc;
    xMin = x0;
    xMax = x0 + (g.cols - 1);
    Clip(g.inverseCos, ku, uLo, uHi, xMin, xMax);
    Clip(g.inverseMinusSin, kv, vLo, vHi, xMin, xMax);
    xMin -= x0;
    xMax -= x0;
    return xMin <= xMax;
}

} // namespace

Span ColumnSpan(const GuardedSetup& g, std::int32_t r) {
    // A written pixel has U + W/2 + 1/2 in [0, W] and V + H/2 + 1/2 in [0, H]; a margin of 2
    // covers this double arithmetic's own rounding.
    double xMin, xMax;
    if (!SumInterval(g, r, -2.0, g.cols + 2.0, -2.0, g.rows + 2.0, xMin, xMax)) return Span{0, 0};
    // Truncation is within 1 of floor and of ceil, which the extra column on each side covers.
    const auto begin = static_cast<std::int32_t>(xMin) - 2;
    const auto end = static_cast<std::int32_t>(xMax) + 3;
    return Span{begin < 0 ? 0 : begin, end > g.cols ? g.cols : end};
}

Span InnerSpan(const GuardedSetup& g, std::int32_t r) {
    // Column sums in [2, W - 5] and row sums in [2, H - 2], with the rounding of the double sums
    // and of the fixed-point ones far below 1, put the fixed-point floors at columns 1 .. W - 4
    // and rows 1 .. H - 2, and the exact form's rounded values (at most one below the floor, on a
    // tie) at columns 0 .. W - 4 and rows 0 .. H - 2.
    double xMin, xMax;
    if (g.cols < 8 || g.rows < 5 ||
        !SumInterval(g, r, 2.0, g.cols - 5.0, 2.0, g.rows - 2.0, xMin, xMax))
        return Span{0, 0};
    // Truncation is within 1 of the value: begin > xMin and end - 1 < xMax, strictly inside.
    const auto begin = static_cast<std::int32_t>(xMin) + 2;
    const auto end = static_cast<std::int32_t>(xMax) - 1;
    return begin < end ? Span{begin, end} : Span{0, 0};
}

void PlanRows(const GuardedSetup& g, std::int32_t first, std::int32_t count, RowPlan* plans) {
    for (std::int32_t i = 0; i < count; ++i) {
        plans[i].span = ColumnSpan(g, first + i);
        plans[i].inner = InnerSpan(g, first + i);
        FixedRowSums(g, first + i, plans[i].ku, plans[i].kv);
    }
}

bool ConstantStride(std::uint8_t* const* rows, std::int32_t rowCount, std::int32_t cols,
                    std::int32_t& stride) {
    stride = 0;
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
        if (at != step * i) return false;
    }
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
    return "?";
}

bool PathAvailable(RotatePath path) {
    switch (path) {
    case RotatePath::Exact:
    case RotatePath::Portable:
        return true;
#if defined(RASTER_HAVE_X86_PATHS)
    case RotatePath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case RotatePath::Avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
    case RotatePath::Avx2:
    case RotatePath::Avx512:
        return false;
#endif
    }
    return false;
}

RotatePath BestPath() {
    if (PathAvailable(RotatePath::Avx512)) return RotatePath::Avx512;
    if (PathAvailable(RotatePath::Avx2)) return RotatePath::Avx2;
    return RotatePath::Portable;
}

namespace {

// True when some source row and some destination row may share bytes: the address ranges
// spanned by the two sets of rows overlap. Then the result depends on the order in which pixels
// are visited, and only the exact path visits them in the order of the closed form's loops.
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
    return srcLo < dstHi + n && dstLo < srcHi + n;
}

} // namespace

void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, double angle) {
    if (rows <= 0 || cols <= 0 || !std::isfinite(angle)) return;
    RotateWithPath(path, src, dst, rows, cols, AngleSinCos(angle));
}

void RotateWithPath(RotatePath path, std::uint8_t** src, std::uint8_t** dst, std::int32_t rows,
                    std::int32_t cols, const SinCos& sc) {
    if (rows <= 0 || cols <= 0) return;
    GuardedSetup g;
    if (path == RotatePath::Exact || MayOverlap(src, dst, rows, cols) ||
        !MakeGuardedSetup(sc, rows, cols, g)) {
        RotateExactAll(sc, src, dst, rows, cols);
        return;
    }
    switch (path) {
    case RotatePath::Exact:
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
