// RotateBmp in 8 fixed-point lanes with AVX2, with the guard band argued in GuardBand.cpp, through
// the skeleton of detail/lanes.h. This file is built with the AVX2 flags and is only called after
// the processor has been checked, so it includes nothing with inline functions but the
// intrinsics and the skeleton.
//
// Rows of a strided block go 8 pixels a step, every lane checked (a masked gather), at the ends
// of a segment, and 32 pixels a step without checks inside InnerSpan, the offsets worked out in
// the lanes and the pixels read with byte loads. Rows given by pointers alone go 8 pixels a step,
// every lane checked.
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "raster/detail/lanes.h"
#include "raster/detail/rotate.h"

#include <cstdint>

namespace raster::detail {
namespace {

// From this |sin| on, rows a multiple of kAliasingStride apart go side by side (lanes.h): the 8
// sources of a step lie on 4 rows or more, at the same column give or take a few, and at the
// distances of the side-by-side visit those crowd into few sets of the first-level cache. Rows a
// multiple of twice that apart go side by side from a lower |sin| on: measured at 4096 x 4096,
// side by side was 0.9 of the time a row at a time at |sin| 0.34 and 0.67 at 0.37, and 1.16 at
// 0.25; at 2048 x 2048 it was slower at every |sin| below 0.45.
constexpr double kSteepSine = 0.45;
constexpr double kSteepSineTwiceAliased = 0.3;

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

// The sums of 8 lanes and the segment's base pixel.
struct Sums8 {
    __m256i u, v;
    __m256i col0, row0;
};

// What every 8-lane step shares.
struct Common {
    int shift;
    __m256i stepU, stepV; // 8 pixels on
    __m256i laneU, laneV; // lane i: i * cos and i * sin
    __m256i highFraction; // fraction bits from log2(threshold) up: all zero in the band
    __m256i colsV, rowsV, lastWord;
    __m256i pickBytes, joinHalves;

    explicit Common(const GuardedSetup& g) {
        const LaneBand& b = g.lanes;
        shift = b.shift;
        stepU = _mm256_set1_epi32(8 * b.cos);
        stepV = _mm256_set1_epi32(8 * b.sin);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        laneU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(b.cos));
        laneV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(b.sin));
        highFraction = _mm256_set1_epi32(static_cast<std::int32_t>(
            ((1u << shift) - 1u) & ~static_cast<std::uint32_t>(b.threshold - 1)));
        colsV = _mm256_set1_epi32(g.cols);
        rowsV = _mm256_set1_epi32(g.rows);
        lastWord = _mm256_set1_epi32(g.cols - 4);
        // Byte 0 of each 32-bit lane to bytes 0..3 of its 128-bit half, then both halves together.
        pickBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                     4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    }

    Sums8 Start(const SegmentSums& s) const {
        return Sums8{_mm256_add_epi32(_mm256_set1_epi32(s.u), laneU),
                     _mm256_sub_epi32(_mm256_set1_epi32(s.v), laneV), _mm256_set1_epi32(s.col),
                     _mm256_set1_epi32(s.row)};
    }

    // All-ones in the lanes whose fixed-point sums lie in the band.
    __m256i InBand(const Sums8& s) const {
        const __m256i zero = _mm256_setzero_si256();
        return _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(s.u, highFraction), zero),
                               _mm256_cmpeq_epi32(_mm256_and_si256(s.v, highFraction), zero));
    }
    void Advance(Sums8& s) const {
        s.u = _mm256_add_epi32(s.u, stepU);
        s.v = _mm256_sub_epi32(s.v, stepV);
    }

    // The checks of an 8-pixel step, `left` pixels before the end of its segment.
    struct Checks {
        __m256i near;     // lanes before the end in the band, all ones
        __m256i hitV;     // lanes before the end outside the band whose source lies in the area
        int hit;          // the same, bit i for lane i
        __m256i col, row; // the source column and row
    };
    Checks Check(const Sums8& s, std::int32_t left) const {
        Checks c;
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i inRow = _mm256_cmpgt_epi32(_mm256_set1_epi32(left < 8 ? left : 8), lanes);
        c.near = _mm256_and_si256(inRow, InBand(s));
        c.col = _mm256_add_epi32(_mm256_srai_epi32(s.u, shift), s.col0);
        c.row = _mm256_add_epi32(_mm256_srai_epi32(s.v, shift), s.row0);
        c.hitV = _mm256_andnot_si256(
            c.near,
            _mm256_and_si256(
                _mm256_and_si256(LessUnsigned(c.col, colsV), LessUnsigned(c.row, rowsV)), inRow));
        c.hit = _mm256_movemask_ps(_mm256_castsi256_ps(c.hitV));
        return c;
    }
    // The 4-byte word that holds the source pixel and ends inside its row, at column
    // min(col, W - 4), and how far right to shift it: 8 (col - word). Only for steps with hits.
    void Word(const Checks& c, __m256i& word, __m256i& bits) const {
        word = _mm256_min_epi32(c.col, lastWord);
        bits = _mm256_slli_epi32(_mm256_sub_epi32(c.col, word), 3);
    }

    // The low bytes of px, shifted right by `bits`, into out where `hit` says.
    void StoreHits(__m256i px, __m256i bits, int hit, std::uint8_t* out) const {
        px = _mm256_srlv_epi32(px, bits);
        px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pickBytes), joinHalves);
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
};

inline std::uint64_t Bits(__m256i lanes) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes)));
}

// Rows one stride apart.
struct StridedLanes : Common {
    static constexpr int kStep = 8;
    static constexpr int kInner = 32;
    using Sums = Sums8;

    __m256i strideV;
    const std::uint8_t* base; // row 0 of the block

    StridedLanes(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t stride) : Common(g) {
        strideV = _mm256_set1_epi32(stride);
        base = src[0];
    }

    // 8 pixels, every lane checked: a source outside the area is skipped, and the word that holds
    // a source pixel is the one ending inside its row.
    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        const Checks c = Check(s, left);
        if (c.hit != 0) {
            __m256i word, bits;
            Word(c, word, bits);
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(c.row, strideV), word);
            StoreHits(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                  reinterpret_cast<const int*>(base), index, c.hitV,
                                                  1),
                      bits, c.hit, out);
        }
        Advance(s);
        return Bits(c.near);
    }

    // The offsets from row 0 of 8 inner lanes' sources, unchecked, and their lanes in the band.
    __m256i InnerIndex(Sums& s, __m256i& near) const {
        near = InBand(s);
        const __m256i col = _mm256_add_epi32(_mm256_srai_epi32(s.u, shift), s.col0);
        const __m256i row = _mm256_add_epi32(_mm256_srai_epi32(s.v, shift), s.row0);
        Advance(s);
        return _mm256_add_epi32(_mm256_mullo_epi32(row, strideV), col);
    }

    // 8 inner pixels, unchecked, for the visit side by side.
    std::uint64_t InnerStep(Sums& s, std::uint8_t* out) const {
        alignas(32) std::int32_t index[8];
        __m256i near;
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), InnerIndex(s, near));
        asm("" : "+m"(index)); // as in Inner
        const std::uint8_t* const from = base;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) out[i] = from[index[i]];
        return Bits(near);
    }

    // 32 inner pixels, a byte load each from offsets worked out in the lanes: 32 plain loads cost
    // about half of four 8-lane gathers here. Every lane is stored, those in the band too: the
    // exact form rewrites them afterwards, and inside InnerSpan it writes every pixel.
    std::uint64_t Inner(Sums& s, std::uint8_t* out) const {
        alignas(32) std::int32_t index[32];
        __m256i n0, n1, n2, n3;
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), InnerIndex(s, n0));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), InnerIndex(s, n1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 16), InnerIndex(s, n2));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 24), InnerIndex(s, n3));
        // The offsets kept in memory: GCC would otherwise extract every lane and insert every
        // byte. The row in a register of its own, which no byte store can alias.
        asm("" : "+m"(index));
        const std::uint8_t* const from = base;
#pragma GCC unroll 32
        for (int i = 0; i < 32; ++i) out[i] = from[index[i]];
        // The lanes of n0 .. n3 in order, one byte each.
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        const __m256i near =
            _mm256_packs_epi16(_mm256_packs_epi32(n0, n1), _mm256_packs_epi32(n2, n3));
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_permutevar8x32_epi32(near, order)));
    }
};

// Rows anywhere in memory: each lane's row pointer is gathered, then its pixel's word.
struct PointerLanes : Common {
    static constexpr int kStep = 8;
    static constexpr int kInner = 0;
    using Sums = Sums8;

    std::uint8_t* const* src;

    PointerLanes(const GuardedSetup& g, std::uint8_t* const* rows) : Common(g), src(rows) {}

    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        const Checks c = Check(s, left);
        if (c.hit != 0) {
            __m256i word, bits;
            Word(c, word, bits);
            const __m128i lo =
                GatherFromPointers(src, _mm256_castsi256_si128(c.row), _mm256_castsi256_si128(word),
                                   _mm256_castsi256_si128(c.hitV));
            const __m128i hi = GatherFromPointers(src, _mm256_extracti128_si256(c.row, 1),
                                                  _mm256_extracti128_si256(word, 1),
                                                  _mm256_extracti128_si256(c.hitV, 1));
            StoreHits(_mm256_set_m128i(hi, lo), bits, c.hit, out);
        }
        Advance(s);
        return Bits(c.near);
    }
    std::uint64_t Inner(Sums&, std::uint8_t*) const { return 0; } // never called
};

} // namespace

void RotateAvx2(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    if (g.cols < 4 || !g.lanes.usable) {
        RotatePortable(g, src, dst);
        return;
    }
    std::int32_t stride = 0;
    if (!ConstantStride(src, g.rows, g.cols, stride)) {
        RotateSegments(g, src, dst, PointerLanes(g, src));
        return;
    }
    const auto sine = static_cast<double>(g.sinL);
    const double steep = stride % (2 * kAliasingStride) == 0 ? kSteepSineTwiceAliased : kSteepSine;
    if (stride % kAliasingStride == 0 && (sine <= -steep || sine >= steep))
        RotateSegmentsInterleaved(g, src, dst, StridedLanes(g, src, stride));
    else
        RotateSegments(g, src, dst, StridedLanes(g, src, stride));
}

} // namespace raster::detail
