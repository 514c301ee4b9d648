// RotateBmp in 8 double lanes with AVX-512 (F, DQ, BW, VL), 16 destination pixels a step, with
// the guard band argued in RotateBmp.cpp. This file is built with the AVX-512 flags and is only
// called after the processor has been checked, so it includes nothing with inline functions but
// the intrinsics.
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

// How a lane's source pixel is found: from the base of a block with a constant stride (one
// gather), or from the row pointers of the table (a gather of pointers, then of pixels).
enum class Rows { Strided, Pointers };

template <Rows kRows>
void RotateRows(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst,
                std::int32_t stride) {
    const __m512d cd = _mm512_set1_pd(g.cosD);
    const __m512d sd = _mm512_set1_pd(g.sinD);
    const __m512d band = _mm512_set1_pd(g.threshold);
    const __m512d lanes = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i colsV = _mm512_set1_epi32(g.cols);
    const __m512i rowsV = _mm512_set1_epi32(g.rows);
    const __m512i lastWord = _mm512_set1_epi32(g.cols - 4);
    const __m512i strideV = _mm512_set1_epi32(stride);
    const void* base = src[0];
    const std::int32_t x0 = 1 - g.cols + g.wc;
    constexpr int kFloor = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    // VREDUCEPD with M = 0 and rounding down: t - floor(t), exact.
    constexpr int kFraction = 0x01 | 0x08;

    for (std::int32_t r = 0; r < g.rows; ++r) {
        const double y = static_cast<double>(r + 1 - g.rows + g.hc);
        const __m512d ku = _mm512_set1_pd(y * g.sinD + g.biasU);
        const __m512d kv = _mm512_set1_pd(y * g.cosD + g.biasV);
        std::uint8_t* out = dst[r];
        for (std::int32_t k = 0; k < g.cols; k += 16) {
            const __m512d xa = _mm512_add_pd(_mm512_set1_pd(static_cast<double>(x0 + k)), lanes);
            const __m512d xb = _mm512_add_pd(xa, _mm512_set1_pd(8.0));
            const __m512d ua = _mm512_fmadd_pd(xa, cd, ku);
            const __m512d ub = _mm512_fmadd_pd(xb, cd, ku);
            const __m512d va = _mm512_fnmadd_pd(xa, sd, kv);
            const __m512d vb = _mm512_fnmadd_pd(xb, sd, kv);
            const __m512d fu =
                _mm512_min_pd(_mm512_reduce_pd(ua, kFraction), _mm512_reduce_pd(ub, kFraction));
            const __m512d fv =
                _mm512_min_pd(_mm512_reduce_pd(va, kFraction), _mm512_reduce_pd(vb, kFraction));
            const std::int32_t n = g.cols - k < 16 ? g.cols - k : 16;
            if (_mm512_cmp_pd_mask(_mm512_min_pd(fu, fv), band, _CMP_LT_OQ) != 0) {
                RotateExactSpan(g, src, out, r, k, k + n);
                continue;
            }
            const __m512i col =
                _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvt_roundpd_epi32(ua, kFloor)),
                                   _mm512_cvt_roundpd_epi32(ub, kFloor), 1);
            const __m512i row =
                _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvt_roundpd_epi32(va, kFloor)),
                                   _mm512_cvt_roundpd_epi32(vb, kFloor), 1);
            const __mmask16 inRow = static_cast<__mmask16>((1u << n) - 1u);
            const __mmask16 hit = _mm512_mask_cmplt_epu32_mask(
                _mm512_mask_cmplt_epu32_mask(inRow, col, colsV), row, rowsV);
            if (hit == 0) continue;
            // A 4-byte word that ends inside the row holds the pixel: the word at column
            // min(col, W - 4), shifted right by the remaining columns.
            const __m512i word = _mm512_min_epi32(col, lastWord);
            const __m512i shift = _mm512_slli_epi32(_mm512_sub_epi32(col, word), 3);
            __m512i px;
            if constexpr (kRows == Rows::Strided) {
                const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(row, strideV), word);
                px = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), hit, index, base, 1);
            } else {
                const __mmask8 hitA = static_cast<__mmask8>(hit);
                const __mmask8 hitB = static_cast<__mmask8>(hit >> 8);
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
                px = _mm512_inserti64x4(_mm512_castsi256_si512(pxA), pxB, 1);
            }
            px = _mm512_srlv_epi32(px, shift);
            _mm_mask_storeu_epi8(out + k, hit, _mm512_cvtepi32_epi8(px));
        }
    }
}

} // namespace

void RotateAvx512(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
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
