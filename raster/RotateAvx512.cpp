// RotateBmp with AVX-512 (F, BW, VL, VBMI) in 16 fixed-point lanes, with the guard band argued in
// RotateBmp.cpp. This file is built with the AVX-512 flags and is only called after the processor
// has been checked, so it includes nothing with inline functions but the intrinsics.
//
// Rows of a strided block, the bitmaps' case, go in three kinds of step:
// - at the ends of a row, where sources may fall outside the area or in its last three columns,
//   16 pixels checked lane by lane;
// - inside, where InnerSpan rules both out, 64 pixels with no checks: four gathers of the 4-byte
//   word at each source pixel, or, at angles whose rows climb slowly, one load and one byte
//   permutation per source row that the 64 sources touch;
// - lanes within the band are rewritten afterwards by the exact form, one pixel each.
// Rows given by pointers alone gather their pointers first, 16 pixels a step, every lane checked.
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

// Row plans are made for a batch of rows at a time, outside the vector loops, so that no call
// inside them forces the constants out of the registers.
constexpr std::int32_t kBatchRows = 16;
// 16-pixel steps of one row with lanes in the band are kept until the row is done: up to 32768
// columns, beyond which the 32-bit band is not usable anyway.
constexpr std::int32_t kMaxSteps = 2048;
// Below this |sin| the 64 sources of a step touch few enough source rows (1 + 64 |sin| at most)
// that a load and a permutation per row beat four gathers.
constexpr double kSegmentSine = 0.45;

struct Lanes {
    int shift;
    __m512i stepU, stepV; // 16 pixels on
    __m512i highFraction; // fraction bits from log2(threshold) up: all zero in the band
    __m512i colsV, rowsV, lastWord, strideV;
    __m512i pickLow;   // byte 0 of each lane of two registers, into bytes 0..31
    __m512i upperHalf; // 64-bit lanes 0..3 again, for bytes 32..63
    const void* base;  // row 0 of the block
};

// The lanes of `in` whose two fractions both lie outside the band.
inline __mmask16 Kept(const Lanes& q, __mmask16 in, __m512i u, __m512i v) {
    return _mm512_mask_test_epi32_mask(_mm512_mask_test_epi32_mask(in, u, q.highFraction), v,
                                       q.highFraction);
}

inline void Advance(const Lanes& q, __m512i& u, __m512i& v) {
    u = _mm512_add_epi32(u, q.stepU);
    v = _mm512_sub_epi32(v, q.stepV);
}

// Byte 0 of each 32-bit lane of four registers, in order, as 64 bytes.
inline __m512i Narrow(const Lanes& q, __m512i a, __m512i b, __m512i c, __m512i d) {
    const __m512i low = _mm512_permutex2var_epi8(a, q.pickLow, b);
    const __m512i high = _mm512_permutex2var_epi8(c, q.pickLow, d);
    return _mm512_mask_permutexvar_epi64(low, 0xF0, q.upperHalf, high);
}

// 16 pixels, every lane checked: a source outside the area is skipped, and the 4-byte word that
// holds a source pixel is the one ending inside its row, at column min(col, W - 4). Returns the
// lanes in the band.
inline __mmask16 CheckedStep(const Lanes& q, __m512i& u, __m512i& v, __mmask16 in,
                             std::uint8_t* out) {
    const __mmask16 kept = Kept(q, in, u, v);
    const __m512i col = _mm512_srai_epi32(u, q.shift);
    const __m512i row = _mm512_srai_epi32(v, q.shift);
    const __mmask16 hit = _mm512_mask_cmplt_epu32_mask(
        _mm512_mask_cmplt_epu32_mask(kept, col, q.colsV), row, q.rowsV);
    if (hit != 0) {
        const __m512i word = _mm512_min_epi32(col, q.lastWord);
        const __m512i bits = _mm512_slli_epi32(_mm512_sub_epi32(col, word), 3);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(row, q.strideV), word);
        const __m512i px =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), hit, index, q.base, 1);
        __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(px, bits));
        // Keeps the narrowing in a register: VPMOVDB straight to memory is slow on some
        // processors.
        asm("" : "+v"(bytes));
        _mm_mask_storeu_epi8(out, hit, bytes);
    }
    Advance(q, u, v);
    return static_cast<__mmask16>(in & ~kept);
}

// 16 inner lanes: the source pixel's word, gathered without checks.
inline __m512i InnerGather(const Lanes& q, __m512i& u, __m512i& v, __mmask16& kept) {
    kept = Kept(q, 0xFFFF, u, v);
    const __m512i col = _mm512_srai_epi32(u, q.shift);
    const __m512i row = _mm512_srai_epi32(v, q.shift);
    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(row, q.strideV), col);
    Advance(q, u, v);
    return _mm512_i32gather_epi32(index, q.base, 1);
}

inline std::uint64_t Lanes64(__mmask16 a, __mmask16 b, __mmask16 c, __mmask16 d) {
    return _cvtmask64_u64(_mm512_kunpackd(_mm512_kunpackw(d, c), _mm512_kunpackw(b, a)));
}

// 64 inner pixels by gathers. Every lane is stored, those in the band too: the exact form
// rewrites them afterwards, and inside InnerSpan it writes every pixel. Returns the band lanes.
inline std::uint64_t GatheredStep(const Lanes& q, __m512i& u, __m512i& v, std::uint8_t* out) {
    __mmask16 k0, k1, k2, k3;
    const __m512i p0 = InnerGather(q, u, v, k0);
    const __m512i p1 = InnerGather(q, u, v, k1);
    const __m512i p2 = InnerGather(q, u, v, k2);
    const __m512i p3 = InnerGather(q, u, v, k3);
    _mm512_storeu_si512(out, Narrow(q, p0, p1, p2, p3));
    return ~Lanes64(k0, k1, k2, k3);
}

// 64 inner pixels by source rows, for |sin| below kSegmentSine. Along 64 destination pixels the
// source columns move by at most 63 and the rows by at most 63, monotonically: relative to the
// least column and to the first row each fits in a byte, and each source row touched is one
// load of the 64 bytes from the least column (masked at the end of the row: masked bytes are
// never read) and one permutation into the lanes on that row.
template <bool kRowsDown>
inline std::uint64_t RowWiseStep(const Lanes& q, __m512i& u, __m512i& v, std::uint8_t* out,
                                 std::int32_t cols, std::int64_t stride) {
    __mmask16 k[4];
    __m512i col[4], row[4];
    for (int i = 0; i < 4; ++i) {
        k[i] = Kept(q, 0xFFFF, u, v);
        col[i] = _mm512_srai_epi32(u, q.shift);
        row[i] = _mm512_srai_epi32(v, q.shift);
        Advance(q, u, v);
    }
    const std::int32_t colFirst = _mm_cvtsi128_si32(_mm512_castsi512_si128(col[0]));
    const std::int32_t colLast = _mm_extract_epi32(_mm512_extracti32x4_epi32(col[3], 3), 3);
    const std::int32_t rowFirst = _mm_cvtsi128_si32(_mm512_castsi512_si128(row[0]));
    const std::int32_t rowLast = _mm_extract_epi32(_mm512_extracti32x4_epi32(row[3], 3), 3);
    const std::int32_t colBase = colFirst < colLast ? colFirst : colLast;
    // Differences of small numbers from their low bytes alone, modulo 256.
    const __m512i relCol = _mm512_sub_epi8(Narrow(q, col[0], col[1], col[2], col[3]),
                                           _mm512_set1_epi8(static_cast<char>(colBase)));
    const __m512i rows8 = Narrow(q, row[0], row[1], row[2], row[3]);
    const __m512i first8 = _mm512_set1_epi8(static_cast<char>(rowFirst));
    const __m512i relRow =
        kRowsDown ? _mm512_sub_epi8(first8, rows8) : _mm512_sub_epi8(rows8, first8);
    const std::int32_t count = (kRowsDown ? rowFirst - rowLast : rowLast - rowFirst) + 1;
    const std::int32_t room = cols - colBase;
    const __mmask64 inRow = room >= 64 ? ~__mmask64{0} : (__mmask64{1} << room) - 1;
    const std::int64_t step = kRowsDown ? -stride : stride;
    const std::uint8_t* at = static_cast<const std::uint8_t*>(q.base) + rowFirst * stride + colBase;
    const __m512i one = _mm512_set1_epi8(1);
    __m512i which = _mm512_setzero_si512();
    // Lanes of one row each: OR-ing them keeps the permutations off one another's latency.
    __m512i gathered = _mm512_setzero_si512();
    for (std::int32_t i = 0; i < count; ++i, at += step) {
        const __m512i bytes = _mm512_maskz_loadu_epi8(inRow, at);
        gathered = _mm512_or_si512(
            gathered,
            _mm512_maskz_permutexvar_epi8(_mm512_cmpeq_epi8_mask(relRow, which), relCol, bytes));
        which = _mm512_add_epi8(which, one);
    }
    _mm512_storeu_si512(out, gathered);
    return ~Lanes64(k[0], k[1], k[2], k[3]);
}

// The lanes of a 16-pixel step that lie before the end of the row, `left` pixels on.
inline __mmask16 RowMask(std::int32_t left) {
    return static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1u);
}

template <int kInner> // 0: gathers, 1: source rows going down, 2: going up
void RotateStrided(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                   std::int32_t stride) {
    const std::int32_t rows = g.rows, cols = g.cols;
    Lanes q;
    q.shift = g.fx32.shift;
    q.stepU = _mm512_set1_epi32(16 * g.fx32.cos);
    q.stepV = _mm512_set1_epi32(16 * g.fx32.sin);
    q.highFraction = _mm512_set1_epi32(static_cast<std::int32_t>(
        ((1u << q.shift) - 1u) & ~static_cast<std::uint32_t>(g.fx32.threshold - 1)));
    q.colsV = _mm512_set1_epi32(cols);
    q.rowsV = _mm512_set1_epi32(rows);
    q.lastWord = _mm512_set1_epi32(cols - 4);
    q.strideV = _mm512_set1_epi32(stride);
    alignas(64) std::uint8_t pick[64] = {};
    for (int i = 0; i < 32; ++i)
        pick[i] = static_cast<std::uint8_t>(i < 16 ? 4 * i : 64 + 4 * (i - 16));
    q.pickLow = _mm512_load_si512(pick);
    q.upperHalf = _mm512_setr_epi64(0, 1, 2, 3, 0, 1, 2, 3);
    q.base = src[0];
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i cosV = _mm512_set1_epi32(g.fx32.cos);
    const __m512i sinV = _mm512_set1_epi32(g.fx32.sin);
    const std::int32_t x0 = 1 - cols + g.wc;

    RowPlan plan[kBatchRows];
    std::uint16_t band[kMaxSteps + 4]; // lanes in the band, per 16-pixel step of a row
    for (std::int32_t r0 = 0; r0 < rows; r0 += kBatchRows) {
        const std::int32_t n = rows - r0 < kBatchRows ? rows - r0 : kBatchRows;
        PlanRows(g, r0, n, plan);
        for (std::int32_t i = 0; i < n; ++i) {
            const Span span = plan[i].span, inner = plan[i].inner;
            if (span.begin >= span.end) continue;
            std::uint8_t* out = dst[r0 + i];
            // U and V of each lane in fixed point, exact integers: K + x * cos and K - x * sin.
            const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0 + span.begin), lanes);
            __m512i u =
                _mm512_add_epi32(_mm512_set1_epi32(plan[i].ku), _mm512_mullo_epi32(x, cosV));
            __m512i v =
                _mm512_sub_epi32(_mm512_set1_epi32(plan[i].kv), _mm512_mullo_epi32(x, sinV));
            std::uint16_t* mark = band;
            std::uint64_t anyInBand = 0;
            std::int32_t k = span.begin;
            for (; k < span.end && k < inner.begin; k += 16) {
                *mark = CheckedStep(q, u, v, RowMask(span.end - k), out + k);
                anyInBand |= *mark++;
            }
            for (; k + 64 <= inner.end; k += 64, mark += 4) {
                std::uint64_t inBand;
                if constexpr (kInner == 0)
                    inBand = GatheredStep(q, u, v, out + k);
                else
                    inBand = RowWiseStep<kInner == 1>(q, u, v, out + k, cols, stride);
                __builtin_memcpy(mark, &inBand, sizeof inBand);
                anyInBand |= inBand;
            }
            for (; k < span.end; k += 16) {
                *mark = CheckedStep(q, u, v, RowMask(span.end - k), out + k);
                anyInBand |= *mark++;
            }
            // Bytes of the 16-bit marks in memory order (little-endian): 8 columns each.
            if (anyInBand != 0)
                RewriteMarked(g, src, out, r0 + i, span.begin,
                              reinterpret_cast<const std::uint8_t*>(band),
                              2 * std::size_t(mark - band));
        }
    }
}

// Rows anywhere in memory: each lane's row pointer is gathered, then its pixel's word.
void RotateFromPointers(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int32_t rows = g.rows, cols = g.cols;
    const int shift = g.fx32.shift;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i cosV = _mm512_set1_epi32(g.fx32.cos);
    const __m512i sinV = _mm512_set1_epi32(g.fx32.sin);
    const __m512i stepU = _mm512_set1_epi32(16 * g.fx32.cos);
    const __m512i stepV = _mm512_set1_epi32(16 * g.fx32.sin);
    const __m512i highFraction = _mm512_set1_epi32(static_cast<std::int32_t>(
        ((1u << shift) - 1u) & ~static_cast<std::uint32_t>(g.fx32.threshold - 1)));
    const __m512i colsV = _mm512_set1_epi32(cols);
    const __m512i rowsV = _mm512_set1_epi32(rows);
    const __m512i lastWord = _mm512_set1_epi32(cols - 4);
    const std::int32_t x0 = 1 - cols + g.wc;

    for (std::int32_t r = 0; r < rows; ++r) {
        const Span span = ColumnSpan(g, r);
        if (span.begin >= span.end) continue;
        std::int32_t ku, kv;
        FixedRowSums(g, r, ku, kv);
        std::uint8_t* out = dst[r];
        const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0 + span.begin), lanes);
        __m512i u = _mm512_add_epi32(_mm512_set1_epi32(ku), _mm512_mullo_epi32(x, cosV));
        __m512i v = _mm512_sub_epi32(_mm512_set1_epi32(kv), _mm512_mullo_epi32(x, sinV));
        for (std::int32_t k = span.begin; k < span.end;
             k += 16, u = _mm512_add_epi32(u, stepU), v = _mm512_sub_epi32(v, stepV)) {
            const __mmask16 in = span.end - k >= 16
                                     ? __mmask16{0xFFFF}
                                     : static_cast<__mmask16>((1u << (span.end - k)) - 1u);
            const __mmask16 kept = _mm512_mask_test_epi32_mask(
                _mm512_mask_test_epi32_mask(in, u, highFraction), v, highFraction);
            const __m512i col = _mm512_srai_epi32(u, shift);
            const __m512i row = _mm512_srai_epi32(v, shift);
            const __mmask16 hit = _mm512_mask_cmplt_epu32_mask(
                _mm512_mask_cmplt_epu32_mask(kept, col, colsV), row, rowsV);
            if (hit != 0) {
                const __m512i word = _mm512_min_epi32(col, lastWord);
                const __m512i bits = _mm512_slli_epi32(_mm512_sub_epi32(col, word), 3);
                const auto hitA = static_cast<__mmask8>(hit);
                const auto hitB = static_cast<__mmask8>(hit >> 8);
                const __m512i ptrA = _mm512_mask_i32gather_epi64(
                    _mm512_setzero_si512(), hitA, _mm512_castsi512_si256(row), src, 8);
                const __m512i ptrB = _mm512_mask_i32gather_epi64(
                    _mm512_setzero_si512(), hitB, _mm512_extracti64x4_epi64(row, 1), src, 8);
                const __m512i addrA =
                    _mm512_add_epi64(ptrA, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(word)));
                const __m512i addrB = _mm512_add_epi64(
                    ptrB, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(word, 1)));
                const __m256i pxA =
                    _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitA, addrA, nullptr, 1);
                const __m256i pxB =
                    _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitB, addrB, nullptr, 1);
                const __m512i px = _mm512_inserti64x4(_mm512_castsi256_si512(pxA), pxB, 1);
                __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(px, bits));
                asm("" : "+v"(bytes));
                _mm_mask_storeu_epi8(out + k, hit, bytes);
            }
            for (unsigned rest = in & ~kept; rest != 0; rest &= rest - 1) {
                const std::int32_t at = k + __builtin_ctz(rest);
                RotateExactSpan(g, src, out, r, at, at + 1);
            }
        }
    }
}

} // namespace

void RotateAvx512(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    if (g.cols < 4 || !g.fx32.usable || g.cols > 16 * kMaxSteps) {
        RotatePortable(g, src, dst);
        return;
    }
    std::int32_t stride = 0;
    if (!ConstantStride(src, g.rows, g.cols, stride)) {
        RotateFromPointers(g, src, dst);
        return;
    }
    const auto sine = static_cast<double>(g.sinL);
    if (sine > -kSegmentSine && sine < kSegmentSine)
        g.fx32.sin > 0 ? RotateStrided<1>(g, src, dst, stride)
                       : RotateStrided<2>(g, src, dst, stride);
    else
        RotateStrided<0>(g, src, dst, stride);
}

} // namespace raster::detail
