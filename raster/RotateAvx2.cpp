// RotateBmp in 4 double lanes with AVX2 and FMA, 8 destination pixels a step, with the guard band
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

// 8 int32 from two vectors of 4 doubles that hold integers.
inline __m256i ToInt32(__m256d lo, __m256d hi) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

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
    const __m256d cd = _mm256_set1_pd(g.cosD);
    const __m256d sd = _mm256_set1_pd(g.sinD);
    const __m256d band = _mm256_set1_pd(g.threshold);
    const __m256d lanes = _mm256_setr_pd(0, 1, 2, 3);
    const __m256i colsV = _mm256_set1_epi32(g.cols);
    const __m256i rowsV = _mm256_set1_epi32(g.rows);
    const __m256i lastWord = _mm256_set1_epi32(g.cols - 4);
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Byte 0 of each 32-bit lane to bytes 0..3 of its 128-bit half, then both halves together.
    const __m256i pickBytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    const int* base = reinterpret_cast<const int*>(src[0]);
    const std::int32_t x0 = 1 - g.cols + g.wc;
    constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;

    for (std::int32_t r = 0; r < g.rows; ++r) {
        const double y = static_cast<double>(r + 1 - g.rows + g.hc);
        const __m256d ku = _mm256_set1_pd(y * g.sinD + g.biasU);
        const __m256d kv = _mm256_set1_pd(y * g.cosD + g.biasV);
        std::uint8_t* out = dst[r];
        for (std::int32_t k = 0; k < g.cols; k += 8) {
            const __m256d xa = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x0 + k)), lanes);
            const __m256d xb = _mm256_add_pd(xa, _mm256_set1_pd(4.0));
            const __m256d ua = _mm256_fmadd_pd(xa, cd, ku);
            const __m256d ub = _mm256_fmadd_pd(xb, cd, ku);
            const __m256d va = _mm256_fnmadd_pd(xa, sd, kv);
            const __m256d vb = _mm256_fnmadd_pd(xb, sd, kv);
            const __m256d nua = _mm256_round_pd(ua, kFloor);
            const __m256d nub = _mm256_round_pd(ub, kFloor);
            const __m256d nva = _mm256_round_pd(va, kFloor);
            const __m256d nvb = _mm256_round_pd(vb, kFloor);
            const __m256d fu = _mm256_min_pd(_mm256_sub_pd(ua, nua), _mm256_sub_pd(ub, nub));
            const __m256d fv = _mm256_min_pd(_mm256_sub_pd(va, nva), _mm256_sub_pd(vb, nvb));
            const std::int32_t n = g.cols - k < 8 ? g.cols - k : 8;
            if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_min_pd(fu, fv), band, _CMP_LT_OQ)) != 0) {
                RotateExactSpan(g, src, out, r, k, k + n);
                continue;
            }
            const __m256i col = ToInt32(nua, nub);
            const __m256i row = ToInt32(nva, nvb);
            const __m256i hitV = _mm256_and_si256(
                _mm256_and_si256(LessUnsigned(col, colsV), LessUnsigned(row, rowsV)),
                _mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex));
            const int hit = _mm256_movemask_ps(_mm256_castsi256_ps(hitV));
            if (hit == 0) continue;
            // A 4-byte word that ends inside the row holds the pixel: the word at column
            // min(col, W - 4), shifted right by the remaining columns.
            const __m256i word = _mm256_min_epi32(col, lastWord);
            const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(col, word), 3);
            __m256i px;
            if constexpr (kRows == Rows::Strided) {
                const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, strideV), word);
                px = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, hitV, 1);
            } else {
                const __m128i lo =
                    GatherFromPointers(src, _mm256_castsi256_si128(row),
                                       _mm256_castsi256_si128(word), _mm256_castsi256_si128(hitV));
                const __m128i hi = GatherFromPointers(src, _mm256_extracti128_si256(row, 1),
                                                      _mm256_extracti128_si256(word, 1),
                                                      _mm256_extracti128_si256(hitV, 1));
                px = _mm256_set_m128i(hi, lo);
            }
            px = _mm256_srlv_epi32(px, shift);
            px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pickBytes), joinHalves);
            const auto bytes =
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(px)));
            if (hit == 0xFF) {
                __builtin_memcpy(out + k, &bytes, 8);
            } else {
                for (int i = 0; i < n; ++i)
                    if (hit & (1 << i)) out[k + i] = static_cast<std::uint8_t>(bytes >> (8 * i));
            }
        }
    }
}

} // namespace

void RotateAvx2(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    if (g.cols < 4) {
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
