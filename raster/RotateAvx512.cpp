// RotateBmp with AVX-512 (F, BW, VL, VBMI) in 16 fixed-point lanes, with the guard band argued in
// GuardBand.cpp, through the skeleton of detail/lanes.h. This file is built with the AVX-512 flags
// and is only called after the processor has been checked, so it includes nothing with inline
// functions but the intrinsics and the skeleton.
//
// Rows of a strided block, the bitmaps' case, at every angle: blocks of 8 x 8 pixels
// (detail/blocks.h), each block's sources looked up in a window of 11 source rows by two byte
// permutations, checked lane by lane at the edges of the area; the last rows of a picture whose
// height is not a multiple of 8 in 16-pixel steps checked lane by lane and, inside InnerSpan, 64
// pixels a step with four unchecked gathers of the 4-byte word at each source pixel. Rows given by
// pointers alone gather their pointers first, 16 pixels a step, every lane checked.

// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers (clang
// has no such warning, nor its name).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "raster/detail/blocks.h"
#include "raster/detail/lanes.h"
#include "raster/detail/rotate.h"

#include <cstdint>

namespace ximage3 {

namespace raster::detail {
namespace {

// The lanes of `in` whose two fractions, in u and v, both lie outside the band (`high`: see
// LaneHighFraction).
inline __mmask16 KeptLanes(__mmask16 in, __m512i u, __m512i v, __m512i high) {
    return _mm512_mask_test_epi32_mask(_mm512_mask_test_epi32_mask(in, u, high), v, high);
}

// The sums of 16 lanes and the segment's base pixel.
struct Sums16 {
    __m512i u, v;
    __m512i col0, row0;            // the base pixel, in every lane
    std::int32_t baseCol, baseRow; // the same
    std::uintptr_t origin;         // its address, for rows one stride apart
};

// The lanes of a 16-pixel step that lie before the end of the segment, `left` pixels on.
inline __mmask16 RowMask(std::int32_t left) {
    return static_cast<__mmask16>(left >= 16 ? 0xFFFF : left <= 0 ? 0 : (1u << left) - 1u);
}

// The bytes of px picked by `bits` stored where `hit` says.
inline void StoreHits(__m512i px, __m512i bits, __mmask16 hit, std::uint8_t* out) {
    __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(px, bits));
    // Keeps the narrowing in a register: VPMOVDB straight to memory is slow on some processors.
    asm("" : "+v"(bytes));
    _mm_mask_storeu_epi8(out, hit, bytes);
}

// What every 16-lane step shares.
struct Common {
    static constexpr int kLanes = 16;
    using Sums = Sums16;

    int shift;
    __m512i stepU, stepV; // 16 pixels on
    __m512i laneU, laneV; // lane i: i * cos and i * sin
    __m512i highFraction; // fraction bits from log2(threshold) up: all zero in the band
    __m512i colsV, rowsV, lastWord;

    explicit Common(const GuardedSetup& g) {
        const LaneBand& b = g.lanes;
        shift = b.shift;
        stepU = _mm512_set1_epi32(16 * b.cos);
        stepV = _mm512_set1_epi32(16 * b.sin);
        const __m512i lanes =
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        laneU = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(b.cos));
        laneV = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(b.sin));
        highFraction = _mm512_set1_epi32(LaneHighFraction(b));
        colsV = _mm512_set1_epi32(g.cols);
        rowsV = _mm512_set1_epi32(g.rows);
        lastWord = _mm512_set1_epi32(g.cols - 4);
    }

    Sums16 Start(const SegmentSums& s) const {
        return Sums16{_mm512_add_epi32(_mm512_set1_epi32(s.u), laneU),
                      _mm512_sub_epi32(_mm512_set1_epi32(s.v), laneV),
                      _mm512_set1_epi32(s.col),
                      _mm512_set1_epi32(s.row),
                      s.col,
                      s.row,
                      0};
    }

    __mmask16 Kept(__mmask16 in, const Sums16& s) const {
        return KeptLanes(in, s.u, s.v, highFraction);
    }
    void Advance(Sums16& s) const {
        s.u = _mm512_add_epi32(s.u, stepU);
        s.v = _mm512_sub_epi32(s.v, stepV);
    }

    // The checks of a 16-pixel step, `left` pixels before the end of its segment.
    struct Checks {
        __mmask16 in;     // lanes before the end
        __mmask16 kept;   // of those, the ones outside the band
        __mmask16 hit;    // of those, the ones whose source lies inside the area
        __m512i col, row; // the source column and row
    };
    Checks Check(const Sums16& s, std::int32_t left) const {
        Checks c;
        c.in = RowMask(left);
        c.kept = Kept(c.in, s);
        c.col = _mm512_add_epi32(_mm512_srai_epi32(s.u, shift), s.col0);
        c.row = _mm512_add_epi32(_mm512_srai_epi32(s.v, shift), s.row0);
        c.hit = _mm512_mask_cmplt_epu32_mask(_mm512_mask_cmplt_epu32_mask(c.kept, c.col, colsV),
                                             c.row, rowsV);
        return c;
    }
    // The 4-byte word that holds the source pixel and ends inside its row, at column
    // min(col, W - 4), and how far right to shift it: 8 (col - word). Only for steps with hits.
    void Word(const Checks& c, __m512i& word, __m512i& bits) const {
        word = _mm512_min_epi32(c.col, lastWord);
        bits = _mm512_slli_epi32(_mm512_sub_epi32(c.col, word), 3);
    }
    static void StoreHits(__m512i px, __m512i bits, __mmask16 hit, std::uint8_t* out) {
        detail::StoreHits(px, bits, hit, out);
    }
    // The lanes before the end in the band, bit i for lane i.
    static std::uint64_t BandLanes(const Checks& c) {
        return static_cast<__mmask16>(c.in & ~c.kept);
    }

    // The words at `word` in the rows of the lanes that hit, from their row pointers in src.
    static __m512i FromRows(const Checks& c, __m512i word, std::uint8_t* const* src) {
        const auto hitA = static_cast<__mmask8>(c.hit);
        const auto hitB = static_cast<__mmask8>(c.hit >> 8);
        const __m512i ptrA = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), hitA,
                                                         _mm512_castsi512_si256(c.row), src, 8);
        const __m512i ptrB = _mm512_mask_i32gather_epi64(
            _mm512_setzero_si512(), hitB, _mm512_extracti64x4_epi64(c.row, 1), src, 8);
        const __m512i addrA =
            _mm512_add_epi64(ptrA, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(word)));
        const __m512i addrB =
            _mm512_add_epi64(ptrB, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(word, 1)));
        const __m256i pxA =
            _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitA, addrA, nullptr, 1);
        const __m256i pxB =
            _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), hitB, addrB, nullptr, 1);
        return _mm512_inserti64x4(_mm512_castsi256_si512(pxA), pxB, 1);
    }
};

inline std::uint64_t Lanes64(__mmask16 a, __mmask16 b, __mmask16 c, __mmask16 d) {
    return _cvtmask64_u64(_mm512_kunpackd(_mm512_kunpackw(d, c), _mm512_kunpackw(b, a)));
}

// Byte 0 of each 32-bit lane of four registers, in order, as 64 bytes.
struct Narrowing {
    __m512i pickLow;   // byte 0 of each lane of two registers, into bytes 0..31
    __m512i upperHalf; // 64-bit lanes 0..3 again, for bytes 32..63

    Narrowing() {
        alignas(64) std::uint8_t pick[64] = {};
        for (int i = 0; i < 32; ++i)
            pick[i] = static_cast<std::uint8_t>(i < 16 ? 4 * i : 64 + 4 * (i - 16));
        pickLow = _mm512_load_si512(pick);
        upperHalf = _mm512_setr_epi64(0, 1, 2, 3, 0, 1, 2, 3);
    }
    __m512i Narrow(__m512i a, __m512i b, __m512i c, __m512i d) const {
        const __m512i low = _mm512_permutex2var_epi8(a, pickLow, b);
        const __m512i high = _mm512_permutex2var_epi8(c, pickLow, d);
        return _mm512_mask_permutexvar_epi64(low, 0xF0, upperHalf, high);
    }
};

// Rows one stride apart, by gathers: the parts of rows outside the blocks.
struct StridedLanes : Common, Narrowing {
    static constexpr int kStep = 16;
    static constexpr int kInner = 64;
    using Sums = Sums16;

    __m512i strideV;
    const std::uint8_t* base; // row 0 of the block
    std::int64_t stride;

    StridedLanes(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t rowStride)
        : Common(g) {
        strideV = _mm512_set1_epi32(rowStride);
        base = src[0];
        stride = rowStride;
    }

    // 16 pixels, every lane checked: a source outside the area is skipped, and the 4-byte word
    // that holds a source pixel is the one ending inside its row, at column min(col, W - 4).
    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        return CheckedStep(*this, s, left, out, [this](const Checks& c, __m512i word) {
            const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(c.row, strideV), word);
            return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), c.hit, index, base, 1);
        });
    }

    // The inner gathers take 32-bit offsets from a segment's base pixel, which may lie a few rows
    // outside the area: rows so far apart that those would not fit take the pointer lanes.
    static bool Reaches(const GuardedSetup& g, std::int32_t stride) {
        const std::int64_t span = stride < 0 ? -std::int64_t{stride} : std::int64_t{stride};
        return (std::int64_t{g.rows} + 8) * span + g.cols + 8 < std::int64_t{1} << 31;
    }

    Sums16 Start(const SegmentSums& segment) const {
        Sums16 s = Common::Start(segment);
        // An integer: the base pixel need not lie inside the area.
        s.origin = reinterpret_cast<std::uintptr_t>(base) +
                   static_cast<std::uintptr_t>(std::int64_t{segment.row} * stride + segment.col);
        return s;
    }

    // 16 inner lanes: the source pixel's word, gathered without checks, at offsets from the base
    // pixel (which saves adding it to every lane).
    __m512i InnerGather(Sums& s, __mmask16& kept) const {
        kept = Kept(0xFFFF, s);
        const __m512i col = _mm512_srai_epi32(s.u, shift);
        const __m512i row = _mm512_srai_epi32(s.v, shift);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(row, strideV), col);
        Advance(s);
        return _mm512_i32gather_epi32(index, reinterpret_cast<const void*>(s.origin), 1);
    }

    // 64 inner pixels by gathers. Every lane is stored, those in the band too: the exact form
    // rewrites them afterwards, and inside InnerSpan it writes every pixel.
    std::uint64_t Inner(Sums& s, std::uint8_t* out) const {
        __mmask16 k0, k1, k2, k3;
        const __m512i p0 = InnerGather(s, k0);
        const __m512i p1 = InnerGather(s, k1);
        const __m512i p2 = InnerGather(s, k2);
        const __m512i p3 = InnerGather(s, k3);
        _mm512_storeu_si512(out, Narrow(p0, p1, p2, p3));
        return ~Lanes64(k0, k1, k2, k3);
    }
};

// The 8 x 8 matrix of 64-bit words in x (x[i] its row i) transposed in place: at each level w
// the off-diagonal w x w blocks of every 2w x 2w block swap, a two-source permutation a row.
template <int w>
inline void SwapWordBlocks(__m512i (&x)[8]) {
    // Word i of the row kept: itself where (i & w) == 0, else word i - w of the row w below; of
    // the row below: word i + w of the row above, or itself.
    const __m512i keep = _mm512_setr_epi64(
        (0 & w) ? 8 - w : 0, (1 & w) ? 9 - w : 1, (2 & w) ? 10 - w : 2, (3 & w) ? 11 - w : 3,
        (4 & w) ? 12 - w : 4, (5 & w) ? 13 - w : 5, (6 & w) ? 14 - w : 6, (7 & w) ? 15 - w : 7);
    const __m512i take = _mm512_setr_epi64(
        (0 & w) ? 8 : w, (1 & w) ? 9 : 1 + w, (2 & w) ? 10 : 2 + w, (3 & w) ? 11 : 3 + w,
        (4 & w) ? 12 : 4 + w, (5 & w) ? 13 : 5 + w, (6 & w) ? 14 : 6 + w, (7 & w) ? 15 : 7 + w);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        if ((i & w) != 0) continue;
        const __m512i a = x[i], b = x[i + w];
        x[i] = _mm512_permutex2var_epi64(a, keep, b);
        x[i + w] = _mm512_permutex2var_epi64(a, take, b);
    }
}
inline void TransposeWords(__m512i (&x)[8]) {
    SwapWordBlocks<1>(x);
    SwapWordBlocks<2>(x);
    SwapWordBlocks<4>(x);
}

// Blocks of 8 x 8 pixels (blocks.h) for rows one stride apart, at every angle. A block's sums span
// at most 7 (|sin| + |cos|) < 10 units either way, so its sources lie within 11 source rows and 11
// columns from the least of each: 11 loads of 16 bytes hold them, and a lane's row and column
// relative to that corner make its index, 16 a row, into 176 bytes (two permutations, one of two
// registers and one of one).
template <bool kPrefetch>
struct BlockLanes : BlockGeometry, Narrowing {
    static constexpr int kWindowRows = kBlockWindowRows;
    __m512i laneU, laneV; // lane 8a + c, rows a = 0 and 1: the offsets of column c of row a
    __m512i pairU, pairV; // two rows on
    __m512i highFraction; // as in Common
    __m512i colsV, rowsV;
    __m512i transposeBytes; // byte 8a + b from byte 8b + a

    BlockLanes(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t rowStride)
        : BlockGeometry(g, src, rowStride) {
        const LaneBand& b = g.lanes;
        alignas(64) std::int32_t u[16], v[16];
        for (int i = 0; i < 16; ++i) {
            u[i] = (i % 8) * b.cos + (i / 8) * b.sin;
            v[i] = (i / 8) * b.cos - (i % 8) * b.sin;
        }
        laneU = _mm512_load_si512(u);
        laneV = _mm512_load_si512(v);
        pairU = _mm512_set1_epi32(2 * b.sin);
        pairV = _mm512_set1_epi32(2 * b.cos);
        highFraction = _mm512_set1_epi32(LaneHighFraction(b));
        colsV = _mm512_set1_epi32(g.cols);
        rowsV = _mm512_set1_epi32(g.rows);
        alignas(64) std::uint8_t t[64];
        for (int i = 0; i < 64; ++i) t[i] = static_cast<std::uint8_t>(8 * (i % 8) + i / 8);
        transposeBytes = _mm512_load_si512(t);
    }

    // The window's rows from `at` (row `row`, column `col` of the area) as 16 bytes each, 4 rows a
    // register. Rows past the area's last repeat it and bytes past a row's end are zero: no lane
    // takes them.
    void Window(std::uintptr_t at, std::int32_t row, std::int32_t col, __m512i& t0, __m512i& t1,
                __m512i& t2) const {
        __m128i r[kWindowRows];
        const std::int32_t room = cols - col, last = rows - 1 - row;
        if (room >= 16 && last >= kWindowRows - 1) {
#pragma GCC unroll 11
            for (int i = 0; i < kWindowRows; ++i, at += static_cast<std::uintptr_t>(stride))
                r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        } else {
            const auto inRow = static_cast<__mmask16>(room >= 16 ? 0xFFFF : (1u << room) - 1u);
#pragma GCC unroll 11
            for (int i = 0; i < kWindowRows; ++i) {
                const std::int64_t k = i < last ? i : last;
                r[i] = _mm_maskz_loadu_epi8(
                    inRow,
                    reinterpret_cast<const void*>(at + static_cast<std::uintptr_t>(k * stride)));
            }
        }
        auto four = [](__m128i a, __m128i b, __m128i c, __m128i d) {
            return _mm512_inserti32x4(
                _mm512_inserti32x4(_mm512_inserti32x4(_mm512_zextsi128_si512(a), b, 1), c, 2), d,
                3);
        };
        t0 = four(r[0], r[1], r[2], r[3]);
        t1 = four(r[4], r[5], r[6], r[7]);
        t2 =
            _mm512_inserti32x4(_mm512_inserti32x4(_mm512_zextsi128_si512(r[8]), r[9], 1), r[10], 2);
    }

    // `width` columns (1 to 64) from column k of the 8 rows out[0 .. 7], in blocks. Unchecked
    // (kChecked false): whole blocks, every pixel's source inside the area. Checked: the blocks at
    // the area's edges, where a lane writes only a source inside the area and lanes in the band
    // keep the destination's pixel for the exact form; the window is moved into the area, which
    // still holds every source inside it.
    // Out of line: inlined into the visit of a band (as GCC did once it had one caller), the
    // unchecked groups took 1.25 times as long at 400 x 400.
    template <bool kChecked>
    [[gnu::noinline]] void Group(const GuardedSetup& g, const RowPlan& top, std::int32_t k,
                                 std::int32_t width, std::uint8_t* const* out,
                                 std::uint64_t (&bands)[kBlocksAGroup]) const {
        const SegmentSums s = SegmentStart(g, top.ku, top.kv, k);
        const std::uintptr_t origin = Origin(s);
        const std::int32_t blocks = (width + kBlockSide - 1) / kBlockSide;
        __m512i px[kBlocksAGroup];
        alignas(64) std::uint64_t written[kBlocksAGroup];
        const __m512i col0 = _mm512_set1_epi32(s.col), row0 = _mm512_set1_epi32(s.row);
#pragma GCC unroll 8
        for (int b = 0; b < kBlocksAGroup; ++b) {
            if (b >= blocks) {
                px[b] = _mm512_setzero_si512();
                if constexpr (kChecked) written[b] = 0;
                continue;
            }
            const std::int32_t u0 = s.u + b * blockU, v0 = s.v + b * blockV;
            std::int32_t col = (u0 + leastU) >> shift, row = (v0 + leastV) >> shift;
            if constexpr (kChecked) IntoArea(s, row, col);
            if constexpr (kPrefetch && !kChecked) AskForLater(origin, u0, v0);
            __m512i t0, t1, t2;
            Window(origin + static_cast<std::uintptr_t>(std::int64_t{row} * stride + col),
                   s.row + row, s.col + col, t0, t1, t2);
            __m512i u = _mm512_add_epi32(_mm512_set1_epi32(u0), laneU);
            __m512i v = _mm512_add_epi32(_mm512_set1_epi32(v0), laneV);
            const __m512i corner = _mm512_set1_epi32(16 * row + col);
            __mmask16 kept[4], hit[4];
            __m512i index[4];
            for (int q = 0; q < 4; ++q) {
                kept[q] = KeptLanes(0xFFFF, u, v, highFraction);
                const __m512i lc = _mm512_srai_epi32(u, shift), lr = _mm512_srai_epi32(v, shift);
                index[q] = _mm512_sub_epi32(_mm512_add_epi32(_mm512_slli_epi32(lr, 4), lc), corner);
                if constexpr (kChecked)
                    hit[q] = _mm512_mask_cmplt_epu32_mask(
                        _mm512_mask_cmplt_epu32_mask(kept[q], _mm512_add_epi32(lc, col0), colsV),
                        _mm512_add_epi32(lr, row0), rowsV);
                u = _mm512_add_epi32(u, pairU);
                v = _mm512_add_epi32(v, pairV);
            }
            const __m512i bytes = Narrow(index[0], index[1], index[2], index[3]);
            const __m512i low = _mm512_permutex2var_epi8(t0, bytes, t1);
            const __m512i high = _mm512_permutexvar_epi8(bytes, t2);
            px[b] = _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
            bands[b] = ~Lanes64(kept[0], kept[1], kept[2], kept[3]);
            if constexpr (kChecked) {
                // The block's columns before `width`, in each of its rows.
                const std::int32_t left = width - kBlockSide * b;
                const std::uint64_t columns =
                    (left >= kBlockSide ? 0xFFu : (1u << left) - 1u) * 0x0101010101010101u;
                bands[b] &= columns;
                written[b] = Lanes64(hit[0], hit[1], hit[2], hit[3]) & columns;
            }
        }
        TransposeWords(px); // px[a]: row a of every block, in order
        if constexpr (kChecked) {
            // The same transposition for the lanes written: byte a of block b's mask (row a) to
            // byte b of row a's.
            const __m512i rowMasks =
                _mm512_permutexvar_epi8(transposeBytes, _mm512_load_si512(written));
            _mm512_store_si512(written, rowMasks);
            for (int a = 0; a < kBlockSide; ++a)
                _mm512_mask_storeu_epi8(out[a] + k, _cvtu64_mask64(written[a]), px[a]);
        } else {
            const __mmask64 columns =
                blocks >= kBlocksAGroup ? ~__mmask64{0} : (__mmask64{1} << (8 * blocks)) - 1;
            for (int a = 0; a < kBlockSide; ++a)
                _mm512_mask_storeu_epi8(out[a] + k, columns, px[a]);
            if constexpr (kPrefetch) AskToWrite(out, k);
        }
    }
};

} // namespace

void RotateAvx512(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    RotateVectorPath<PointerLanes<Common>, StridedLanes, BlockLanes>(g, src, dst);
}

} // namespace raster::detail

} // namespace ximage3
