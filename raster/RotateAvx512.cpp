// RotateBmp in 16 fixed-point lanes with AVX-512 (F, BW, VL), 16 destination pixels a step, with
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
    const std::int32_t rows = g.rows, cols = g.cols;
    const int shift = g.fx32.shift;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i cosV = _mm512_set1_epi32(g.fx32.cos);
    const __m512i sinV = _mm512_set1_epi32(g.fx32.sin);
    const __m512i stepU = _mm512_set1_epi32(16 * g.fx32.cos);
    const __m512i stepV = _mm512_set1_epi32(16 * g.fx32.sin);
    const __m512i fractionMask = _mm512_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1u));
    const __m512i band = _mm512_set1_epi32(static_cast<std::int32_t>(g.fx32.threshold));
    const __m512i colsV = _mm512_set1_epi32(cols);
    const __m512i rowsV = _mm512_set1_epi32(rows);
    const __m512i lastWord = _mm512_set1_epi32(cols - 4);
    const __m512i strideV = _mm512_set1_epi32(stride);
    const void* base = src[0];
    const std::int32_t x0 = 1 - cols + g.wc;

    for (std::int32_t r = 0; r < rows; ++r) {
        const Span span = ColumnSpan(g, r);
        if (span.begin >= span.end) continue;
        std::int32_t ku, kv;
        FixedRowSums(g, r, ku, kv);
        std::uint8_t* out = dst[r];
        // U and V of each lane in fixed point, exact integers: K + x * cos and K - x * sin.
        const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0 + span.begin), lanes);
        __m512i u = _mm512_add_epi32(_mm512_set1_epi32(ku), _mm512_mullo_epi32(x, cosV));
        __m512i v = _mm512_sub_epi32(_mm512_set1_epi32(kv), _mm512_mullo_epi32(x, sinV));
        for (std::int32_t k = span.begin; k < span.end;
             k += 16, u = _mm512_add_epi32(u, stepU), v = _mm512_sub_epi32(v, stepV)) {
            const __mmask16 inRow = span.end - k >= 16
                                        ? __mmask16{0xFFFF}
                                        : static_cast<__mmask16>((1u << (span.end - k)) - 1u);
            const __mmask16 near =
                _mm512_mask_cmplt_epu32_mask(inRow, _mm512_and_si512(u, fractionMask), band) |
                _mm512_mask_cmplt_epu32_mask(inRow, _mm512_and_si512(v, fractionMask), band);
            const __m512i col = _mm512_srai_epi32(u, shift);
            const __m512i row = _mm512_srai_epi32(v, shift);
            const __mmask16 hit = _mm512_mask_cmplt_epu32_mask(
                _mm512_mask_cmplt_epu32_mask(inRow & ~near, col, colsV), row, rowsV);
            if (hit != 0) {
                // A 4-byte word that ends inside the row holds the pixel: the word at column
                // min(col, W - 4), shifted right by the remaining columns.
                const __m512i word = _mm512_min_epi32(col, lastWord);
                const __m512i bits = _mm512_slli_epi32(_mm512_sub_epi32(col, word), 3);
                __m512i px;
                if constexpr (kRows == Rows::Strided) {
                    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(row, strideV), word);
                    px = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), hit, index, base, 1);
                } else {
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
                    const __m256i pxA = _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitA,
                                                                    addrA, nullptr, 1);
                    const __m256i pxB = _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitB,
                                                                    addrB, nullptr, 1);
                    px = _mm512_inserti64x4(_mm512_castsi256_si512(pxA), pxB, 1);
                }
                __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(px, bits));
                // Keeps the narrowing in a register: VPMOVDB straight to memory is slow on some
                // processors.
                asm("" : "+v"(bytes));
                _mm_mask_storeu_epi8(out + k, hit, bytes);
            }
            // Lanes within the band: the exact form, one pixel each.
            for (unsigned rest = near; rest != 0; rest &= rest - 1) {
                const std::int32_t at = k + __builtin_ctz(rest);
                RotateExactSpan(g, src, out, r, at, at + 1);
            }
        }
    }
}

} // namespace

void RotateAvx512(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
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
