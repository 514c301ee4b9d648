// RotateBmp in 8 fixed-point lanes with AVX2, with the guard band argued in RotateBmp.cpp. This
// file is built with the AVX2 flags and is only called after the processor has been checked, so
// it includes nothing with inline functions but the intrinsics.
//
// Rows of a strided block go 8 pixels a step, every lane checked, at the ends of a row, and 32
// pixels a step without checks inside InnerSpan; lanes within the band are rewritten afterwards
// by the exact form. Rows given by pointers alone go 8 pixels a step, every lane checked.
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

// Unsigned a < b for each 32-bit lane, as an all-ones lane mask.
inline __m256i LessUnsigned(__m256i a, __m256i b) {
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    return _mm256_cmpgt_epi32(_mm256_xor_si256(b, flip), _mm256_xor_si256(a, flip));
}

// 4 pixels from 4 row pointers (64-bit lanes) plus 4 word columns.
inline __m128i GatherFromPointers(std::uint8_t* const* src, __m128i row, __m128i word,
                                  __m128i hit) {
    const __m256i ptr =
        _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), reinterpret_cast<const long long*>(src),
                                    row, _mm256_cvtepi32_epi64(hit), 8);
    const __m256i addr = _mm256_add_epi64(ptr, _mm256_cvtepu32_epi64(word));
    return _mm256_mask_i64gather_epi32(_mm_setzero_si128(), static_cast<const int*>(nullptr), addr,
                                       hit, 1);
}

// Row plans are made for a batch of rows at a time, outside the vector loops.
constexpr std::int32_t kBatchRows = 16;
// 8-pixel steps of one row: up to 32768 columns, beyond which the 32-bit band is not usable.
constexpr std::int32_t kMaxSteps = 4096;

struct Lanes {
    int shift;
    __m256i stepU, stepV; // 8 pixels on
    __m256i highFraction; // fraction bits from log2(threshold) up: all zero in the band
    __m256i colsV, rowsV, lastWord, strideV, lowByte;
    __m256i pickBytes, joinHalves;
    const int* base; // row 0 of the block
};

// All-ones in the lanes whose fixed-point sums lie in the band.
inline __m256i InBand(const Lanes& q, __m256i u, __m256i v) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(u, q.highFraction), zero),
                           _mm256_cmpeq_epi32(_mm256_and_si256(v, q.highFraction), zero));
}

inline void Advance(const Lanes& q, __m256i& u, __m256i& v) {
    u = _mm256_add_epi32(u, q.stepU);
    v = _mm256_sub_epi32(v, q.stepV);
}

// 8 pixels, every lane checked: a source outside the area is skipped, and the word that holds a
// source pixel is the one ending inside its row. Returns the lanes in the band as bits.
inline unsigned CheckedStep(const Lanes& q, __m256i& u, __m256i& v, std::int32_t left,
                            std::uint8_t* out) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i inRow = _mm256_cmpgt_epi32(_mm256_set1_epi32(left < 8 ? left : 8), lanes);
    const __m256i near = _mm256_and_si256(inRow, InBand(q, u, v));
    const __m256i col = _mm256_srai_epi32(u, q.shift);
    const __m256i row = _mm256_srai_epi32(v, q.shift);
    const __m256i hitV = _mm256_andnot_si256(
        near, _mm256_and_si256(
                  _mm256_and_si256(LessUnsigned(col, q.colsV), LessUnsigned(row, q.rowsV)), inRow));
    const int hit = _mm256_movemask_ps(_mm256_castsi256_ps(hitV));
    if (hit != 0) {
        const __m256i word = _mm256_min_epi32(col, q.lastWord);
        const __m256i bits = _mm256_slli_epi32(_mm256_sub_epi32(col, word), 3);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, q.strideV), word);
        __m256i px = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), q.base, index, hitV, 1);
        px = _mm256_srlv_epi32(px, bits);
        px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, q.pickBytes), q.joinHalves);
        const auto bytes =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(px)));
        if (hit == 0xFF) {
            __builtin_memcpy(out, &bytes, 8);
        } else {
            for (unsigned rest = static_cast<unsigned>(hit); rest != 0; rest &= rest - 1) {
                const int i = __builtin_ctz(rest);
                out[i] = static_cast<std::uint8_t>(bytes >> (8 * i));
            }
        }
    }
    Advance(q, u, v);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
}

// 8 inner lanes: the low byte of the source pixel's word, gathered without checks.
inline __m256i InnerGather(const Lanes& q, __m256i& u, __m256i& v, __m256i& near) {
    near = InBand(q, u, v);
    const __m256i col = _mm256_srai_epi32(u, q.shift);
    const __m256i row = _mm256_srai_epi32(v, q.shift);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, q.strideV), col);
    Advance(q, u, v);
    return _mm256_and_si256(_mm256_i32gather_epi32(q.base, index, 1), q.lowByte);
}

// 32 inner pixels. Every lane is stored, those in the band too: the exact form rewrites them
// afterwards, and inside InnerSpan it writes every pixel. Returns the band lanes as bits.
inline std::uint32_t InnerStep(const Lanes& q, __m256i& u, __m256i& v, std::uint8_t* out) {
    __m256i n0, n1, n2, n3;
    const __m256i p0 = InnerGather(q, u, v, n0);
    const __m256i p1 = InnerGather(q, u, v, n1);
    const __m256i p2 = InnerGather(q, u, v, n2);
    const __m256i p3 = InnerGather(q, u, v, n3);
    // Packing works within 128-bit halves: the 4-byte pieces come out as lanes 0-3 of p0, p1, p2,
    // p3, then lanes 4-7 of each.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
    const __m256i near = _mm256_packs_epi16(_mm256_packs_epi32(n0, n1), _mm256_packs_epi32(n2, n3));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_permutevar8x32_epi32(near, order)));
}

void RotateStrided(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                   std::int32_t stride) {
    const std::int32_t rows = g.rows, cols = g.cols;
    Lanes q;
    q.shift = g.fx32.shift;
    q.stepU = _mm256_set1_epi32(8 * g.fx32.cos);
    q.stepV = _mm256_set1_epi32(8 * g.fx32.sin);
    q.highFraction = _mm256_set1_epi32(static_cast<std::int32_t>(
        ((1u << q.shift) - 1u) & ~static_cast<std::uint32_t>(g.fx32.threshold - 1)));
    q.colsV = _mm256_set1_epi32(cols);
    q.rowsV = _mm256_set1_epi32(rows);
    q.lastWord = _mm256_set1_epi32(cols - 4);
    q.strideV = _mm256_set1_epi32(stride);
    q.lowByte = _mm256_set1_epi32(0xFF);
    // Byte 0 of each 32-bit lane to bytes 0..3 of its 128-bit half, then both halves together.
    q.pickBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                   4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    q.joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    q.base = reinterpret_cast<const int*>(src[0]);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i cosV = _mm256_set1_epi32(g.fx32.cos);
    const __m256i sinV = _mm256_set1_epi32(g.fx32.sin);
    const std::int32_t x0 = 1 - cols + g.wc;

    RowPlan plan[kBatchRows];
    std::uint8_t band[kMaxSteps + 4]; // lanes in the band, per 8-pixel step of a row
    for (std::int32_t r0 = 0; r0 < rows; r0 += kBatchRows) {
        const std::int32_t n = rows - r0 < kBatchRows ? rows - r0 : kBatchRows;
        PlanRows(g, r0, n, plan);
        for (std::int32_t i = 0; i < n; ++i) {
            const Span span = plan[i].span, inner = plan[i].inner;
            if (span.begin >= span.end) continue;
            std::uint8_t* out = dst[r0 + i];
            // U and V of each lane in fixed point, exact integers: K + x * cos and K - x * sin.
            const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(x0 + span.begin), lanes);
            __m256i u =
                _mm256_add_epi32(_mm256_set1_epi32(plan[i].ku), _mm256_mullo_epi32(x, cosV));
            __m256i v =
                _mm256_sub_epi32(_mm256_set1_epi32(plan[i].kv), _mm256_mullo_epi32(x, sinV));
            std::uint8_t* mark = band;
            unsigned anyInBand = 0;
            std::int32_t k = span.begin;
            for (; k < span.end && k < inner.begin; k += 8) {
                *mark = static_cast<std::uint8_t>(CheckedStep(q, u, v, span.end - k, out + k));
                anyInBand |= *mark++;
            }
            for (; k + 32 <= inner.end; k += 32, mark += 4) {
                const std::uint32_t inBand = InnerStep(q, u, v, out + k);
                __builtin_memcpy(mark, &inBand, sizeof inBand);
                anyInBand |= inBand;
            }
            for (; k < span.end; k += 8) {
                *mark = static_cast<std::uint8_t>(CheckedStep(q, u, v, span.end - k, out + k));
                anyInBand |= *mark++;
            }
            if (anyInBand != 0)
                RewriteMarked(g, src, out, r0 + i, span.begin, band, std::size_t(mark - band));
        }
    }
}

// Rows anywhere in memory: each lane's row pointer is gathered, then its pixel's word.
void RotateFromPointers(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    const std::int32_t rows = g.rows, cols = g.cols;
    const int shift = g.fx32.shift;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i cosV = _mm256_set1_epi32(g.fx32.cos);
    const __m256i sinV = _mm256_set1_epi32(g.fx32.sin);
    const __m256i stepU = _mm256_set1_epi32(8 * g.fx32.cos);
    const __m256i stepV = _mm256_set1_epi32(8 * g.fx32.sin);
    const __m256i fractionMask = _mm256_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1u));
    // Fractions are below 2^31, so a signed comparison with the threshold is the unsigned one.
    const __m256i band = _mm256_set1_epi32(static_cast<std::int32_t>(g.fx32.threshold));
    const __m256i colsV = _mm256_set1_epi32(cols);
    const __m256i rowsV = _mm256_set1_epi32(rows);
    const __m256i lastWord = _mm256_set1_epi32(cols - 4);
    // Byte 0 of each 32-bit lane to bytes 0..3 of its 128-bit half, then both halves together.
    const __m256i pickBytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    const std::int32_t x0 = 1 - cols + g.wc;

    for (std::int32_t r = 0; r < rows; ++r) {
        const Span span = ColumnSpan(g, r);
        if (span.begin >= span.end) continue;
        std::int32_t ku, kv;
        FixedRowSums(g, r, ku, kv);
        std::uint8_t* out = dst[r];
        // U and V of each lane in fixed point, exact integers: K + x * cos and K - x * sin.
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(x0 + span.begin), lanes);
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(ku), _mm256_mullo_epi32(x, cosV));
        __m256i v = _mm256_sub_epi32(_mm256_set1_epi32(kv), _mm256_mullo_epi32(x, sinV));
        for (std::int32_t k = span.begin; k < span.end;
             k += 8, u = _mm256_add_epi32(u, stepU), v = _mm256_sub_epi32(v, stepV)) {
            const std::int32_t n = span.end - k < 8 ? span.end - k : 8;
            const __m256i inRow = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
            const __m256i near = _mm256_and_si256(
                inRow,
                _mm256_or_si256(_mm256_cmpgt_epi32(band, _mm256_and_si256(u, fractionMask)),
                                _mm256_cmpgt_epi32(band, _mm256_and_si256(v, fractionMask))));
            const __m256i col = _mm256_srai_epi32(u, shift);
            const __m256i row = _mm256_srai_epi32(v, shift);
            const __m256i hitV = _mm256_andnot_si256(
                near,
                _mm256_and_si256(
                    _mm256_and_si256(LessUnsigned(col, colsV), LessUnsigned(row, rowsV)), inRow));
            const int hit = _mm256_movemask_ps(_mm256_castsi256_ps(hitV));
            if (hit != 0) {
                // A 4-byte word that ends inside the row holds the pixel: the word at column
                // min(col, W - 4), shifted right by the remaining columns.
                const __m256i word = _mm256_min_epi32(col, lastWord);
                const __m256i bits = _mm256_slli_epi32(_mm256_sub_epi32(col, word), 3);
                const __m128i lo =
                    GatherFromPointers(src, _mm256_castsi256_si128(row),
                                       _mm256_castsi256_si128(word), _mm256_castsi256_si128(hitV));
                const __m128i hi = GatherFromPointers(src, _mm256_extracti128_si256(row, 1),
                                                      _mm256_extracti128_si256(word, 1),
                                                      _mm256_extracti128_si256(hitV, 1));
                __m256i px = _mm256_set_m128i(hi, lo);
                px = _mm256_srlv_epi32(px, bits);
                px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pickBytes), joinHalves);
                const auto bytes =
                    static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(px)));
                if (hit == 0xFF) {
                    __builtin_memcpy(out + k, &bytes, 8);
                } else {
                    for (unsigned rest = static_cast<unsigned>(hit); rest != 0; rest &= rest - 1) {
                        const int i = __builtin_ctz(rest);
                        out[k + i] = static_cast<std::uint8_t>(bytes >> (8 * i));
                    }
                }
            }
            // Lanes within the band: the exact form, one pixel each.
            for (auto rest = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
                 rest != 0; rest &= rest - 1) {
                const std::int32_t at = k + __builtin_ctz(rest);
                RotateExactSpan(g, src, out, r, at, at + 1);
            }
        }
    }
}

} // namespace

void RotateAvx2(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    if (g.cols < 4 || !g.fx32.usable) {
        RotatePortable(g, src, dst);
        return;
    }
    std::int32_t stride = 0;
    if (ConstantStride(src, g.rows, g.cols, stride))
        RotateStrided(g, src, dst, stride);
    else
        RotateFromPointers(g, src, dst);
}

} // namespace raster::detail
