// RotateBmp in 8 fixed-point lanes with AVX2, 8 destination pixels a step, with the guard band
// argued in RotateBmp.cpp. This file is built with the AVX2 flags and is only called after the
// processor has been checked, so it includes nothing with inline functions but the intrinsics.
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

enum class Rows { Strided, Pointers };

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

template <Rows kRows>
void RotateRows(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                std::int32_t stride) {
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
    const __m256i strideV = _mm256_set1_epi32(stride);
    // Byte 0 of each 32-bit lane to bytes 0..3 of its 128-bit half, then both halves together.
    const __m256i pickBytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    const int* base = reinterpret_cast<const int*>(src[0]);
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
                __m256i px;
                if constexpr (kRows == Rows::Strided) {
                    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, strideV), word);
                    px = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, hitV, 1);
                } else {
                    const __m128i lo = GatherFromPointers(src, _mm256_castsi256_si128(row),
                                                          _mm256_castsi256_si128(word),
                                                          _mm256_castsi256_si128(hitV));
                    const __m128i hi = GatherFromPointers(src, _mm256_extracti128_si256(row, 1),
                                                          _mm256_extracti128_si256(word, 1),
                                                          _mm256_extracti128_si256(hitV, 1));
                    px = _mm256_set_m128i(hi, lo);
                }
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
        RotateRows<Rows::Strided>(g, src, dst, stride);
    else
        RotateRows<Rows::Pointers>(g, src, dst, 0);
}

} // namespace raster::detail
