// The guard band of RotateBmp's fixed-point paths, and the spans and sums that the paths plan
// their rows with. Built with -fno-math-errno: std::llrint(long double) is one x87 store.
#include "raster/detail/rotate.h"
#include "raster/detail/segment.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ximage3 {

namespace raster::detail {

/*
 * Guarded evaluation in fixed point
 * ---------------------------------
 * The exact form rounds U = RN64(RN64(x*c) + RN64(y*s)) to the nearest integer, ties to even, where
 * c and s are the long double cosine and sine and RN64 rounds to a 64-bit significand; likewise
 * V = RN64(RN64(y*c) - RN64(x*s)). The source column is W/2 + [U], the source row H/2 + [V].
 *
 * The guarded paths work in N = 64-bit two's complement integers with F fraction bits, in units
 * of 2^-F:
 *     C = round(c 2^F), S = round(s 2^F)           once per call; |C - c 2^F| <= 1/2
 *     Ku = round((y*s + W/2 + 1/2) 2^F) + b        once per row, the sum in long double,
 *     Kv = round((y*c + H/2 + 1/2) 2^F) + b        the scaling by 2^F exact
 *     U* = Ku + x*C,  V* = Kv - x*S                per pixel, exact integers
 * Let M = max(W/2, H/2), so |x| and |y| are at most M, let Z bound |U| + W/2 + 2 and |V| + H/2 + 2
 * over a row and 16 lanes past its end, and let F be the largest with Z 2^F + b < 2^(N-1), so that
 * nothing overflows. With T = U + W/2 + 1/2 and beta = b 2^-F, the error of U* 2^-F against
 * T + beta comes from
 *     the rounding of Ku:                                    at most 1/2 unit
 *     the two long double roundings in the row constant:    2^-63 Z, at most 1 unit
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
 * The 32-bit lanes. The vector paths take each row in segments of at most kSegmentColumns + 63
 * columns, their lanes reaching less than D = kLaneReach columns from the segment's start x_s.
 * There the exact 64-bit sum gives the base column n_s = U*(x_s) >> F and the remainder Q = U*(x_s)
 * - b - n_s 2^F, 0 <= Q < 2^F; with F' fraction bits and h = F - F' the lanes take C' = round(c
 * 2^F'),  A = round(Q 2^-h) + b',  u(d) = A + d*C'   for the lane d columns on, and the source
 * column is n_s + (u(d) >> F'). Against T(x_s + d) - n_s + beta' the error is the 64-bit sum's own,
 * E units of 2^-F:                 at most E 2^-h units the rounding of A: at most 1/2 unit C'
 * against c 2^F', times d:                            below D/2 units U at x_s + d against the
 * linear form, as above:        below 1/2 unit so E' = ceil(E 2^-h) + D/2 + 1 bounds it, and the
 * test is the one above with G' the least power of two >= 2E' and b' = G' - E'. The lanes stay
 * within (D + 2) 2^F' + G' of zero, which sets F'. The width no longer grows with the picture: with
 * D = 384, F' = 22 and G' = 512 at every size up to tens of thousands of pixels (at 8000 x 8000 the
 * 64-bit term is below 2^-20), where sums counted from x = 0 had room only up to about 8,186 rows
 * or columns (F' = 17 and G' = 2^13 there, a sixteenth of a pixel). The row sums are the same, so
 * the row likewise: n_s from V*.
 *
 * At 400 x 400 the 64-bit band is about 3e-14 wide (F = 54) and the lanes' about 1.2e-4: the
 * vector paths recompute about one pixel in 4,000 on ordinary angles. At angles whose sine or
 * cosine lies within the band of a fraction with a small power-of-two denominator whole lines of
 * pixels fall into it; they are slower, and still exact.
 */
namespace {

// See above.
FixedBand MakeFixedBand(const SinCos& sc, std::int32_t rows, std::int32_t cols) {
    constexpr int kBits = std::numeric_limits<std::int64_t>::digits; // N - 1
    const long double limit = std::ldexp(1.0L, kBits);
    FixedBand b{};
    const long double hc = rows / 2, wc = cols / 2;
    const long double m = hc > wc ? hc : wc;
    const long double z = (m + 16) * (std::fabs(sc.cos) + std::fabs(sc.sin)) + m + 2;
    const std::int64_t e = static_cast<std::int64_t>(m) + 3; // in units of 2^-shift
    std::int64_t threshold = 1;
    while (threshold < 2 * e) threshold *= 2;
    const std::int64_t bias = threshold - e;
    // z 2^shift by doubling, exact in long double, where a call of ldexp per candidate cost about
    // a microsecond a call of RotateBmp.
    int shift = 0;
    long double scaled = z;
    while (shift < kBits - 1 && 2 * scaled + bias < limit) {
        scaled *= 2;
        ++shift;
    }
    // The band must be narrow beside the unit, and the sums must stay in range.
    if (shift < 12 || threshold > (std::int64_t{1} << (shift - 4)) ||
        !(std::ldexp(z, shift) + bias < limit))
        return b;
    b.shift = shift;
    b.cos = std::llrint(std::ldexp(sc.cos, shift));
    b.sin = std::llrint(std::ldexp(sc.sin, shift));
    b.bias = bias;
    b.threshold = threshold;
    b.usable = true;
    return b;
}

// See above: the lanes' band from the 64-bit one.
LaneBand MakeLaneBand(const SinCos& sc, const FixedBand& wide) {
    LaneBand b{};
    const std::int64_t limit = std::int64_t{1} << 31;
    const std::int64_t e64 = wide.threshold - wide.bias; // E
    for (int shift = 30; shift >= 12; --shift) {
        const int h = wide.shift - shift;
        if (h < 1) continue;
        // ceil(E 2^-h), with E below 2^40
        const std::int64_t carried = h >= 62 ? 1 : (e64 + (std::int64_t{1} << h) - 1) >> h;
        const std::int64_t e = carried + (kLaneReach + 1) / 2 + 1;
        std::int64_t threshold = 1;
        while (threshold < 2 * e) threshold *= 2;
        if (threshold > (std::int64_t{1} << (shift - 4))) continue;
        if ((std::int64_t{kLaneReach} + 2) * (std::int64_t{1} << shift) + threshold >= limit)
            continue;
        b.shift = shift;
        b.cos = static_cast<std::int32_t>(std::llrint(std::ldexp(sc.cos, shift)));
        b.sin = static_cast<std::int32_t>(std::llrint(std::ldexp(sc.sin, shift)));
        b.bias = static_cast<std::int32_t>(threshold - e);
        b.threshold = static_cast<std::int32_t>(threshold);
        b.usable = true;
        return b;
    }
    return b;
}

// The constants of FixedRowSums, loaded once for a band of rows: a call a row loaded the 80-bit
// sine and cosine again, and those x87 loads were most of its time.
struct RowSums {
    long double sin, cos, scale, halfW, halfH;
    std::int32_t rows, hc;
    std::int64_t bias;

    explicit RowSums(const GuardedSetup& g)
        : sin(g.sinL), cos(g.cosL),
          scale(static_cast<long double>(std::int64_t{1} << g.fx64.shift)), // exact
          halfW(g.wc + 0.5L), halfH(g.hc + 0.5L), rows(g.rows), hc(g.hc), bias(g.fx64.bias) {}

    void Of(std::int32_t r, std::int64_t& u, std::int64_t& v) const {
        const long double y = r + 1 - rows + hc;
        // Rounded in the current mode, to nearest: one x87 store, where truncation would switch
        // the control word twice for each (this file is built without errno from the maths
        // functions). Truncation would be as exact: its error, below one unit, keeps the sum of
        // the error terms at the top of this file under M/2 + 3, inside E; rounding is chosen
        // for speed alone.
        u = std::llrint((y * sin + halfW) * scale) + bias;
        v = std::llrint((y * cos + halfH) * scale) + bias;
    }
};

} // namespace

void FixedRowSums(const GuardedSetup& g, std::int32_t r, std::int64_t& u, std::int64_t& v) {
    RowSums(g).Of(r, u, v);
}

SegmentSums StartSegment(const GuardedSetup& g, std::int64_t ku, std::int64_t kv, std::int32_t k) {
    return SegmentStart(g, ku, kv, k);
}

bool MakeGuardedSetup(const SinCos& sc, std::int32_t rows, std::int32_t cols, GuardedSetup& g) {
    constexpr std::int32_t kMaxCount = std::int32_t{1} << 26;
    if (rows <= 0 || cols <= 0 || rows > kMaxCount || cols > kMaxCount) return false;
    if (!std::isfinite(sc.sin) || !std::isfinite(sc.cos)) return false;
    g.rows = rows;
    g.cols = cols;
    g.firstRow = 0;
    g.endRow = rows;
    g.hc = rows / 2;
    g.wc = cols / 2;
    g.sinL = sc.sin;
    g.cosL = sc.cos;
    const auto s = static_cast<double>(sc.sin), c = static_cast<double>(sc.cos);
    g.sinD = s;
    g.cosD = c;
    const double flat = std::ldexp(1.0, -600);
    g.inverseCos = std::fabs(c) < flat ? 0.0 : 1.0 / c;
    g.inverseMinusSin = std::fabs(s) < flat ? 0.0 : -1.0 / s;
    g.fx64 = MakeFixedBand(sc, rows, cols);
    if (!g.fx64.usable) return false;
    g.lanes = MakeLaneBand(sc, g.fx64);
    return true;
}

namespace {

// The interval of x where lo <= x * slope + offset <= hi, clipped to [xMin, xMax], given the
// inverse 1 / slope, or 0 for a slope so flat (below 2^-600) that over at most 2^27 columns
// the sum does not move. A division by multiplication rounds twice, far below the margins the
// callers keep.
[[gnu::always_inline]] inline void Clip(double inverse, double offset, double lo, double hi,
                                        double& xMin, double& xMax) {
    if (inverse == 0) {
        if (offset < lo || offset > hi) xMax = xMin - 1; // empty
        return;
    }
    const double a = (lo - offset) * inverse, b = (hi - offset) * inverse;
    // Without a branch: which end is the lesser depends on the sign of the slope alone, which
    // the predictor would learn, but the minimum and maximum keep the rows of a band overlapped.
    const double least = a < b ? a : b, most = a < b ? b : a;
    xMin = least > xMin ? least : xMin;
    xMax = most < xMax ? most : xMax;
}

// The sums of row r at x = 0 in double, which both spans of the row start from. These helpers are
// inlined by force: as calls, with the interval's ends passed through memory, they took about a
// tenth of a call at 400 x 400 on the vector paths.
struct RowStart {
    double ku, kv, x0;
};
[[gnu::always_inline]] inline RowStart RowStartOf(const GuardedSetup& g, std::int32_t r) {
    const double y = static_cast<double>(r + 1 - g.rows + g.hc);
    return RowStart{y * g.sinD + (g.wc + 0.5), y * g.cosD + (g.hc + 0.5), 1.0 - g.cols + g.wc};
}

// The interval of x in a row where both sums, in double, lie within [uLo, uHi] and [vLo, vHi]:
// the column sum T = y*sin + x*cos + W/2 + 1/2 and the row sum y*cos - x*sin + H/2 + 1/2, whose
// floors are the source column and row. Relative rounding here is 2^-50 on values below 2^28.
[[gnu::always_inline]] inline bool SumInterval(const GuardedSetup& g, const RowStart& row,
                                               double uLo, double uHi, double vLo, double vHi,
                                               double& xMin, double& xMax) {
    xMin = row.x0;
    xMax = row.x0 + (g.cols - 1);
    Clip(g.inverseCos, row.ku, uLo, uHi, xMin, xMax);
    Clip(g.inverseMinusSin, row.kv, vLo, vHi, xMin, xMax);
    xMin -= row.x0;
    xMax -= row.x0;
    return xMin <= xMax;
}

[[gnu::always_inline]] inline Span ColumnSpanOf(const GuardedSetup& g, const RowStart& row) {
    // A written pixel has U + W/2 + 1/2 in [0, W] and V + H/2 + 1/2 in [0, H]; a margin of 2
    // covers this double arithmetic's own rounding.
    double xMin, xMax;
    if (!SumInterval(g, row, -2.0, g.cols + 2.0, -2.0, g.rows + 2.0, xMin, xMax)) return Span{0, 0};
    // Truncation is within 1 of floor and of ceil, which the extra column on each side covers.
    const auto begin = static_cast<std::int32_t>(xMin) - 2;
    const auto end = static_cast<std::int32_t>(xMax) + 3;
    return Span{begin < 0 ? 0 : begin, end > g.cols ? g.cols : end};
}

[[gnu::always_inline]] inline Span InnerSpanOf(const GuardedSetup& g, const RowStart& row) {
    // Column sums in [2, W - 5] and row sums in [2, H - 2], with the rounding of the double sums
    // and of the fixed-point ones far below 1, put the fixed-point floors at columns 1 .. W - 4
    // and rows 1 .. H - 2, and the exact form's rounded values (at most one below the floor, on a
    // tie) at columns 0 .. W - 4 and rows 0 .. H - 2.
    double xMin, xMax;
    if (g.cols < 8 || g.rows < 5 ||
        !SumInterval(g, row, 2.0, g.cols - 5.0, 2.0, g.rows - 2.0, xMin, xMax))
        return Span{0, 0};
    // Truncation is within 1 of the value: begin > xMin and end - 1 < xMax, strictly inside.
    const auto begin = static_cast<std::int32_t>(xMin) + 2;
    const auto end = static_cast<std::int32_t>(xMax) - 1;
    return begin < end ? Span{begin, end} : Span{0, 0};
}

} // namespace

Span ColumnSpan(const GuardedSetup& g, std::int32_t r) {
    return ColumnSpanOf(g, RowStartOf(g, r));
}

Span InnerSpan(const GuardedSetup& g, std::int32_t r) {
    return InnerSpanOf(g, RowStartOf(g, r));
}

void PlanRows(const GuardedSetup& g, std::int32_t first, std::int32_t count, RowPlan* plans) {
    for (std::int32_t i = 0; i < count; ++i) {
        const RowStart row = RowStartOf(g, first + i);
        plans[i].span = ColumnSpanOf(g, row);
        plans[i].inner = InnerSpanOf(g, row);
    }
    const RowSums sums(g);
    for (std::int32_t i = 0; i < count; ++i) sums.Of(first + i, plans[i].ku, plans[i].kv);
}

} // namespace raster::detail

} // namespace ximage3
