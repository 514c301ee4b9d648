#include "raster/detail/rotate.h"
#include "raster/raster.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace raster::detail {

/*
 * Guarded evaluation
 * ------------------
 * The exact form rounds U = RN64(RN64(x*c) + RN64(y*s)) to the nearest integer, ties to even, where
 * c and s are the long double cosine and sine and RN64 rounds to a 64-bit significand; likewise
 * V = RN64(RN64(y*c) - RN64(x*s)). The source column is W/2 + [U], the source row H/2 + [V].
 *
 * A guarded path computes an approximation U' of U + Bu, where Bu = W/2 + 1/2 + beta with a small
 * beta > 0, and knows a bound e with |U' - (U + Bu)| <= e' < e. Write T = U + W/2 + 1/2; for an
 * integer n, floor(T) = n with T not an integer means U in (n - W/2 - 1/2, n - W/2 + 1/2), so
 * W/2 + [U] = n. The path takes n = floor(U') and the fraction g = U' - n, both exact, and
 * requires beta >= e and a threshold G >= beta + e. If g >= G then
 *     T >= U' - beta - e' > n + G - beta - e >= n   and   T <= U' - beta + e' < n + 1 - beta + e'
 *     < n + 1,
 * so T lies strictly inside (n, n + 1) and n is the exact source column. Every lane with g < G in
 * either sum is recomputed in long double by the exact form: that covers all sums within e of a
 * rounding boundary k + 1/2, and the ties exactly at k + 1/2, which the exact form rounds to even.
 * V' is handled alike with H/2 and c, s swapped. In the bounds below M = max(W/2, H/2), so |x| and
 * |y| are at most M, and A = |x||c| + |y||s|; U itself is within (2 + 2^-64) 2^-64 A of x*c + y*s.
 *
 * Double lanes (the portable path), u = 2^-53, RN rounding to double:
 *     cd = RN(c), sd = RN(s)                          once per call, each rounded once from c, s
 *     Ku = RN(RN(y*sd) + Bu), Kv = RN(RN(y*cd) + Bv)  once per row, Bu = RN(W/2 + 1/2 + 2e)
 *     U' = RN(RN(x*cd) + Ku), V' = RN(Kv - RN(x*sd))  per pixel (a fused multiply-add only
 *                                                     drops one of the roundings)
 * With Z = A + M + 1 >= |x*cd|, |Ku|, |U'|, each of the four roundings and the two differences
 * x(cd - c), y(sd - s) costs at most uZ(1+u)^3, and A <= Z, so e' < 6.01 uZ; the setup takes e =
 * 8uZ and beta = Bu - (W/2 + 1/2), exact by Sterbenz's lemma, and checks beta >= e.
 *
 * Fixed point (the AVX2 and AVX-512 paths), 32-bit integers with F fraction bits:
 *     C = round(c 2^F), S = round(s 2^F)                  once per call, |C - c 2^F| <= 1/2
 *     Ku = trunc((y*s + W/2 + 1/2) 2^F) + b               once per row, in long double, and
 *     Kv = trunc((y*c + H/2 + 1/2) 2^F) + b               b = 2E, beta = b 2^-F
 *     U'2^F = Ku + x*C, V'2^F = Kv - x*S                  exact integers, per pixel
 * The error of U' against U + Bu is below 2^-F (the truncation) + 2^-62 Z (the long double row
 * constant and U against x*c + y*s) + |x| 2^-F/2 (C against c), under (M + 2) 2^-F because
 * Z 2^F < 2^31; E = M + 3 units of 2^-F, G = 3E + 1 units. F is the largest that keeps every sum
 * of a row, 16 lanes beyond its end included, below 2^31 in magnitude; floor and fraction are
 * then an arithmetic shift and a mask.
 *
 * At 400 x 400 the double band is about 1e-12 wide and the fixed-point band about 3e-4 (F = 21):
 * on ordinary angles the exact form recomputes about one pixel in 1,700. At angles whose sine or
 * cosine lies within the band of a fraction with a small power-of-two denominator whole lines of
 * pixels fall into it; they are slower, and still exact.
 */
namespace {

template <class T>
Band<T> MakeBand(const SinCos& sc, std::int32_t rows, std::int32_t cols) {
    constexpr int kDigits = std::numeric_limits<T>::digits;
    const double u = std::ldexp(1.0, -kDigits);
    Band<T> b{};
    b.sin = static_cast<T>(sc.sin);
    b.cos = static_cast<T>(sc.cos);
    const double hc = rows / 2, wc = cols / 2;
    const double m = hc > wc ? hc : wc;
    // Z from above, with a margin for the roundings of this line itself.
    const double z =
        m * (std::fabs(static_cast<double>(b.cos)) + std::fabs(static_cast<double>(b.sin))) *
            (1.0 + 0x1p-40) +
        m + 1.0;
    // Coordinates, Z and floor(U') must be exact integers in T and fit 32-bit lanes.
    if (!(z < std::ldexp(1.0, kDigits - 2)) || !(z < 0x1p30)) return b;
    const double e = 8.0 * u * z;
    const double d = 2.0 * e;
    const double halfU = wc + 0.5, halfV = hc + 0.5; // exact in T: below 2^(p-2)
    b.biasU = static_cast<T>(halfU + d);
    b.biasV = static_cast<T>(halfV + d);
    const double betaU = static_cast<double>(b.biasU) - halfU; // exact in double
    const double betaV = static_cast<double>(b.biasV) - halfV;
    if (betaU < e || betaV < e) return b;
    const double beta = betaU > betaV ? betaU : betaV;
    const double g = std::nextafter(beta + e, 1.0); // at least beta + e in double
    b.threshold = static_cast<T>(g);
    if (static_cast<double>(b.threshold) < g) b.threshold = std::nextafter(b.threshold, T(1));
    b.usable = b.threshold < T(0.25);
    return b;
}

// See "Fixed point" above.
FixedBand MakeFixedBand(const SinCos& sc, std::int32_t rows, std::int32_t cols) {
    FixedBand b{};
    const long double hc = rows / 2, wc = cols / 2;
    const long double m = hc > wc ? hc : wc;
    // Bound on |U + W/2 + 1/2 + beta| and |V + H/2 + 1/2 + beta| over the lanes of a row,
    // including up to 16 lanes past its end.
    const long double z = (m + 16) * (std::fabs(sc.cos) + std::fabs(sc.sin)) + m + 2;
    int shift = 0;
    while (shift < 30 && std::ldexp(z, shift + 1) < 0x1p31L) ++shift;
    const std::int64_t e = static_cast<std::int64_t>(m) + 3; // error bound, in units 2^-shift
    const std::int64_t bias = 2 * e, threshold = 3 * e + 1;
    // The band must be narrow beside the unit, and the bias must keep the sums in range.
    if (shift < 12 || threshold > (std::int64_t{1} << (shift - 4)) ||
        std::ldexp(z, shift) + bias >= 0x1p31L)
        return b;
    b.shift = shift;
    b.cos = static_cast<std::int32_t>(std::lrint(std::ldexp(sc.cos, shift)));
    b.sin = static_cast<std::int32_t>(std::lrint(std::ldexp(sc.sin, shift)));
    b.bias = static_cast<std::int32_t>(bias);
    b.threshold = static_cast<std::uint32_t>(threshold);
    b.usable = true;
    return b;
}

} // namespace

void FixedRowSums(const GuardedSetup& g, std::int32_t r, std::int32_t& u, std::int32_t& v) {
    const long double y = r + 1 - g.rows + g.hc;
    const long double scale = static_cast<long double>(std::int64_t{1} << g.fx.shift); // exact
    const long double su = (y * g.sinL + (g.wc + 0.5L)) * scale;
    const long double sv = (y * g.cosL + (g.hc + 0.5L)) * scale;
    u = static_cast<std::int32_t>(static_cast<std::int64_t>(su)) + g.fx.bias;
    v = static_cast<std::int32_t>(static_cast<std::int64_t>(sv)) + g.fx.bias;
}

bool MakeGuardedSetup(const SinCos& sc, std::int32_t rows, std::int32_t cols, GuardedSetup& g) {
    constexpr std::int32_t kMaxCount = std::int32_t{1} << 28;
    if (rows <= 0 || cols <= 0 || rows > kMaxCount || cols > kMaxCount) return false;
    if (!std::isfinite(sc.sin) || !std::isfinite(sc.cos)) return false;
    g.rows = rows;
    g.cols = cols;
    g.hc = rows / 2;
    g.wc = cols / 2;
    g.sinL = sc.sin;
    g.cosL = sc.cos;
    g.d = MakeBand<double>(sc, rows, cols);
    g.fx = MakeFixedBand(sc, rows, cols);
    return g.d.usable;
}

namespace {

// The interval of x where lo <= x * slope + offset <= hi, clipped to [xMin, xMax].
void Clip(double slope, double offset, double lo, double hi, double& xMin, double& xMax) {
    if (slope == 0) {
        if (offset < lo || offset > hi) xMax = xMin - 1; // empty
        return;
    }
    double a = (lo - offset) / slope, b = (hi - offset) / slope;
    if (a > b) std::swap(a, b);
    xMin = a > xMin ? a : xMin;
    xMax = b < xMax ? b : xMax;
}

} // namespace

Span ColumnSpan(const GuardedSetup& g, std::int32_t r) {
    // A written pixel has U' in [0, W) and V' in [0, H) in the guarded form, and the exact sums
    // differ from these by far less than 1; a margin of 2 covers that and this arithmetic's own
    // rounding, which is relative 2^-50 on values below 2^30.
    const double y = static_cast<double>(r + 1 - g.rows + g.hc);
    const double ku = y * g.d.sin + g.d.biasU, kv = y * g.d.cos + g.d.biasV;
    const double x0 = 1.0 - g.cols + g.wc;
    double xMin = x0, xMax = x0 + (g.cols - 1);
    Clip(g.d.cos, ku, -2.0, g.cols + 2.0, xMin, xMax);
    Clip(-g.d.sin, kv, -2.0, g.rows + 2.0, xMin, xMax);
    if (xMax < xMin) return Span{0, 0};
    // Truncation is within 1 of floor and of ceil, which the extra column on each side covers.
    const auto begin = static_cast<std::int32_t>(xMin - x0) - 2;
    const auto end = static_cast<std::int32_t>(xMax - x0) + 3;
    return Span{begin < 0 ? 0 : begin, end > g.cols ? g.cols : end};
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
               __builtin_cpu_supports("avx512vl");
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
