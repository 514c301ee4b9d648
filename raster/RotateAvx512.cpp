// RotateBmp with AVX-512 (F, BW, VL, VBMI) in 16 fixed-point lanes, with the guard band argued in
// GuardBand.cpp, through the skeleton of detail/lanes.h. This file is built with the AVX-512 flags
// and is only called after the processor has been checked, so it includes nothing with inline
// functions but the intrinsics and the skeleton.
//
// Rows of a strided block, the bitmaps' case: at angles whose rows climb slowly, 64 pixels a step
// by source rows (a load per source row that the 64 sources touch, a byte permutation per two
// rows), checked lane by lane at the ends of a segment and unchecked inside; at the other angles
// 16-pixel steps checked lane by lane at the ends and, inside, 64 pixels a step with four
// unchecked gathers of the 4-byte word at each source pixel (16 pixels a step, a band's rows side
// by side, where rows lie a multiple of 2048 bytes apart). Rows given by pointers alone gather
// their pointers first, 16 pixels a step, every lane checked.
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

// Below this |sin| the 64 sources of a step touch few enough source rows (1 + 64 |sin| at most)
// that a load and a permutation per row beat four gathers.
constexpr double kSegmentSine = 0.45;

// The same for rows a multiple of kAliasingStride apart. The 64-byte loads of a step's rows lie
// at nearly the same column, and those rows' lines fall into the same sets of the first-level
// cache (all of them at multiples of twice that distance): from some 12 rows a step on, the next
// row of the band, which reads the same lines again, finds them evicted. Gathers side by side do
// better there. Measured on the demo's angles, gathers side by side took at 4096 x 4096 0.43 of
// the time of the row-wise steps at |sin| 0.37 and 0.88 at 0.25, and 1.9 times as long at 0.125;
// at 2048 x 2048 0.6 to 0.7 at 0.37, about even at 0.25.
inline double RowWiseSine(std::int32_t stride) {
    if (stride % kAliasingStride != 0) return kSegmentSine;
    return stride % (2 * kAliasingStride) == 0 ? 0.2 : 0.3;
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

// What every 16-lane step shares.
struct Common {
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
        highFraction = _mm512_set1_epi32(static_cast<std::int32_t>(
            ((1u << shift) - 1u) & ~static_cast<std::uint32_t>(b.threshold - 1)));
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

    // The lanes of `in` whose two fractions both lie outside the band.
    __mmask16 Kept(__mmask16 in, const Sums16& s) const {
        return _mm512_mask_test_epi32_mask(_mm512_mask_test_epi32_mask(in, s.u, highFraction), s.v,
                                           highFraction);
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
};

// The bytes of px picked by `bits` stored where `hit` says.
inline void StoreHits(__m512i px, __m512i bits, __mmask16 hit, std::uint8_t* out) {
    __m128i bytes = _mm512_cvtepi32_epi8(_mm512_srlv_epi32(px, bits));
    // Keeps the narrowing in a register: VPMOVDB straight to memory is slow on some processors.
    asm("" : "+v"(bytes));
    _mm_mask_storeu_epi8(out, hit, bytes);
}

inline std::uint64_t Lanes64(__mmask16 a, __mmask16 b, __mmask16 c, __mmask16 d) {
    return _cvtmask64_u64(_mm512_kunpackd(_mm512_kunpackw(d, c), _mm512_kunpackw(b, a)));
}

// Rows one stride apart. kMode: 0 gathers, 1 source rows going down, 2 going up.
template <int kMode>
struct StridedLanes : Common {
    // Checked steps by source rows too, where the inner steps go by them.
    static constexpr int kStep = kMode == 0 ? 16 : 64;
    static constexpr int kInner = 64;
    using Sums = Sums16;

    __m512i strideV;
    __m512i pickLow;          // byte 0 of each lane of two registers, into bytes 0..31
    __m512i upperHalf;        // 64-bit lanes 0..3 again, for bytes 32..63
    const std::uint8_t* base; // row 0 of the block
    std::int64_t stride;
    std::int32_t rows, cols;

    StridedLanes(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t rowStride)
        : Common(g) {
        strideV = _mm512_set1_epi32(rowStride);
        alignas(64) std::uint8_t pick[64] = {};
        for (int i = 0; i < 32; ++i)
            pick[i] = static_cast<std::uint8_t>(i < 16 ? 4 * i : 64 + 4 * (i - 16));
        pickLow = _mm512_load_si512(pick);
        upperHalf = _mm512_setr_epi64(0, 1, 2, 3, 0, 1, 2, 3);
        base = src[0];
        stride = rowStride;
        rows = g.rows;
        cols = g.cols;
    }

    // Byte 0 of each 32-bit lane of four registers, in order, as 64 bytes.
    __m512i Narrow(__m512i a, __m512i b, __m512i c, __m512i d) const {
        const __m512i low = _mm512_permutex2var_epi8(a, pickLow, b);
        const __m512i high = _mm512_permutex2var_epi8(c, pickLow, d);
        return _mm512_mask_permutexvar_epi64(low, 0xF0, upperHalf, high);
    }

    // 16 pixels, every lane checked: a source outside the area is skipped, and the 4-byte word
    // that holds a source pixel is the one ending inside its row, at column min(col, W - 4).
    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        if constexpr (kMode != 0) return RowWise<true>(s, left, out);
        const Checks c = Check(s, left);
        if (c.hit != 0) {
            __m512i word, bits;
            Word(c, word, bits);
            const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(c.row, strideV), word);
            StoreHits(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), c.hit, index, base, 1),
                      bits, c.hit, out);
        }
        Advance(s);
        return static_cast<__mmask16>(c.in & ~c.kept);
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

    // 16 inner pixels by one unchecked gather, for the visit side by side.
    std::uint64_t InnerStep(Sums& s, std::uint8_t* out) const {
        __mmask16 kept;
        __m128i bytes = _mm512_cvtepi32_epi8(InnerGather(s, kept));
        asm("" : "+v"(bytes)); // as in StoreHits
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return static_cast<__mmask16>(~kept);
    }

    std::uint64_t Inner(Sums& s, std::uint8_t* out) const {
        if constexpr (kMode == 0)
            return Gathered(s, out);
        else
            return RowWise<false>(s, 64, out);
    }

    // 64 inner pixels by gathers. Every lane is stored, those in the band too: the exact form
    // rewrites them afterwards, and inside InnerSpan it writes every pixel.
    std::uint64_t Gathered(Sums& s, std::uint8_t* out) const {
        __mmask16 k0, k1, k2, k3;
        const __m512i p0 = InnerGather(s, k0);
        const __m512i p1 = InnerGather(s, k1);
        const __m512i p2 = InnerGather(s, k2);
        const __m512i p3 = InnerGather(s, k3);
        _mm512_storeu_si512(out, Narrow(p0, p1, p2, p3));
        return ~Lanes64(k0, k1, k2, k3);
    }

    // 64 pixels by source rows, for |sin| below kSegmentSine. Along 64 destination pixels the
    // source columns move by at most 63 and the rows by at most 63, monotonically: relative to
    // the least column and to the first row each fits in a byte, and each source row touched is
    // one load of the 64 bytes from the least column (masked at the end of the row: masked bytes
    // are never read) and one permutation into the lanes on that row. Inner steps store every
    // lane: inside InnerSpan every source lies in the area, and the exact form rewrites the lanes
    // in the band afterwards. Checked steps (kChecked) store only the lanes before the segment's
    // end, outside the band and with their source in the area; rows outside the area are not
    // read, nor columns outside it, so that they need no gathers at the ends of a segment.
    template <bool kChecked>
    std::uint64_t RowWise(Sums& s, std::int32_t left, std::uint8_t* out) const {
        constexpr bool kRowsDown = kMode == 1;
        __mmask16 k[4], hit[4] = {};
        __m512i col[4], row[4];
        for (int i = 0; i < 4; ++i) {
            const __mmask16 in = kChecked ? RowMask(left - 16 * i) : __mmask16{0xFFFF};
            k[i] = Kept(in, s);
            // From the base pixel. (The zero-masked form: GCC 12 takes the unmasked one's
            // "undefined" vector for an uninitialised value once it is inlined here.)
            col[i] = _mm512_maskz_srai_epi32(0xFFFF, s.u, shift);
            row[i] = _mm512_maskz_srai_epi32(0xFFFF, s.v, shift);
            if constexpr (kChecked)
                hit[i] = _mm512_mask_cmplt_epu32_mask(
                    _mm512_mask_cmplt_epu32_mask(k[i], _mm512_add_epi32(col[i], s.col0), colsV),
                    _mm512_add_epi32(row[i], s.row0), rowsV);
            Advance(s);
        }
        const std::int32_t colFirst =
            _mm_cvtsi128_si32(_mm512_maskz_extracti32x4_epi32(0xF, col[0], 0));
        const std::int32_t colLast =
            _mm_extract_epi32(_mm512_maskz_extracti32x4_epi32(0xF, col[3], 3), 3);
        const std::int32_t rowFirst =
            _mm_cvtsi128_si32(_mm512_maskz_extracti32x4_epi32(0xF, row[0], 0));
        const std::int32_t rowLast =
            _mm_extract_epi32(_mm512_maskz_extracti32x4_epi32(0xF, row[3], 3), 3);
        // The first column loaded: the least, or column 0 when that lies left of the area.
        std::int32_t colBase = colFirst < colLast ? colFirst : colLast;
        if (kChecked && s.baseCol + colBase < 0) colBase = -s.baseCol;
        // Differences of small numbers from their low bytes alone, modulo 256.
        const __m512i relCol = _mm512_sub_epi8(Narrow(col[0], col[1], col[2], col[3]),
                                               _mm512_set1_epi8(static_cast<char>(colBase)));
        const __m512i rows8 = Narrow(row[0], row[1], row[2], row[3]);
        const __m512i first8 = _mm512_set1_epi8(static_cast<char>(rowFirst));
        const __m512i relRow =
            kRowsDown ? _mm512_sub_epi8(first8, rows8) : _mm512_sub_epi8(rows8, first8);
        const std::int32_t room = cols - (s.baseCol + colBase);
        const __mmask64 inRow = room >= 64  ? ~__mmask64{0}
                                : room <= 0 ? __mmask64{0}
                                            : (__mmask64{1} << room) - 1;
        const std::int32_t rowStep = kRowsDown ? -1 : 1;
        std::int32_t first = 0, count = (kRowsDown ? rowFirst - rowLast : rowLast - rowFirst) + 1;
        if constexpr (kChecked) {
            // Only the source rows inside the area, counted from rowFirst.
            const std::int32_t top = s.baseRow + rowFirst; // absolute row of the first
            const std::int32_t below = kRowsDown ? top - (rows - 1) : -top; // rows before 0..H-1
            if (below > 0) first = below;
            const std::int32_t inside = kRowsDown ? top + 1 : rows - top; // rows up to the edge
            if (inside < count) count = inside;
        }
        if (kChecked && room <= 0) count = 0; // every column right of the area
        const std::int64_t step = kRowsDown ? -stride : stride;
        // The address of the first row read, as an integer: formed for the rows read alone.
        std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base) +
                            static_cast<std::uintptr_t>(
                                (std::int64_t{s.baseRow} + rowFirst + first * rowStep) * stride +
                                (s.baseCol + colBase));
        // Two source rows a permutation: the lane's row relative to the first read, halved, picks
        // the pair, and its lowest bit (as bit 6 of the index) the row within the pair.
        const __m512i rel = _mm512_sub_epi8(relRow, _mm512_set1_epi8(static_cast<char>(first)));
        const __m512i pair = _mm512_and_si512(rel, _mm512_set1_epi8(static_cast<char>(0xFE)));
        const __m512i index =
            _mm512_or_si512(_mm512_and_si512(relCol, _mm512_set1_epi8(63)),
                            _mm512_slli_epi16(_mm512_and_si512(rel, _mm512_set1_epi8(1)), 6));
        const __m512i two = _mm512_set1_epi8(2);
        __m512i which = _mm512_setzero_si512();
        // Lanes of one pair each: OR-ing them keeps the permutations off one another's latency.
        __m512i gathered = _mm512_setzero_si512();
        // A count down and the address alone live in the loop: the skeleton around it leaves few
        // registers, and a counter kept on the stack put a store and a load on every round.
        std::int32_t n = count - first;
        for (; n >= 2; n -= 2, at += static_cast<std::uintptr_t>(2 * step)) {
            const __m512i a = _mm512_maskz_loadu_epi8(inRow, reinterpret_cast<const void*>(at));
            const __m512i b = _mm512_maskz_loadu_epi8(
                inRow, reinterpret_cast<const void*>(at + static_cast<std::uintptr_t>(step)));
            gathered = _mm512_or_si512(
                gathered,
                _mm512_maskz_permutex2var_epi8(_mm512_cmpeq_epi8_mask(pair, which), a, index, b));
            which = _mm512_add_epi8(which, two);
        }
        if (n > 0) {
            const __m512i a = _mm512_maskz_loadu_epi8(inRow, reinterpret_cast<const void*>(at));
            gathered = _mm512_or_si512(
                gathered,
                _mm512_maskz_permutexvar_epi8(_mm512_cmpeq_epi8_mask(pair, which), index, a));
        }
        if constexpr (kChecked) {
            _mm512_mask_storeu_epi8(out, Lanes64(hit[0], hit[1], hit[2], hit[3]), gathered);
            const __mmask16 in[4] = {RowMask(left), RowMask(left - 16), RowMask(left - 32),
                                     RowMask(left - 48)};
            return Lanes64(in[0] & ~k[0], in[1] & ~k[1], in[2] & ~k[2], in[3] & ~k[3]);
        } else {
            _mm512_storeu_si512(out, gathered);
            return ~Lanes64(k[0], k[1], k[2], k[3]);
        }
    }
};

// Rows anywhere in memory: each lane's row pointer is gathered, then its pixel's word.
struct PointerLanes : Common {
    static constexpr int kStep = 16;
    static constexpr int kInner = 0;
    using Sums = Sums16;

    std::uint8_t* const* src;

    PointerLanes(const GuardedSetup& g, std::uint8_t* const* rows) : Common(g), src(rows) {}

    std::uint64_t Checked(Sums& s, std::int32_t left, std::uint8_t* out) const {
        const Checks c = Check(s, left);
        if (c.hit != 0) {
            __m512i word, bits;
            Word(c, word, bits);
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
            StoreHits(_mm512_inserti64x4(_mm512_castsi256_si512(pxA), pxB, 1), bits, c.hit, out);
        }
        Advance(s);
        return static_cast<__mmask16>(c.in & ~c.kept);
    }
    std::uint64_t Inner(Sums&, std::uint8_t*) const { return 0; } // never called
};

} // namespace

void RotateAvx512(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    if (g.cols < 4 || !g.lanes.usable) {
        RotatePortable(g, src, dst);
        return;
    }
    std::int32_t stride = 0;
    // The inner gathers take 32-bit offsets from a segment's base pixel, which may lie a few rows
    // outside the area: rows so far apart that those would not fit take the pointer lanes.
    if (!ConstantStride(src, g.rows, g.cols, stride) ||
        (std::int64_t{g.rows} + 8) * (stride < 0 ? -std::int64_t{stride} : std::int64_t{stride}) +
                g.cols + 8 >=
            std::int64_t{1} << 31) {
        RotateSegments(g, src, dst, PointerLanes(g, src));
        return;
    }
    const auto sine = static_cast<double>(g.sinL);
    const double rowWise = RowWiseSine(stride);
    if (sine > -rowWise && sine < rowWise) {
        if (g.lanes.sin > 0)
            RotateSegments(g, src, dst, StridedLanes<1>(g, src, stride));
        else
            RotateSegments(g, src, dst, StridedLanes<2>(g, src, stride));
    } else if (stride % kAliasingStride == 0) {
        RotateSegmentsInterleaved(g, src, dst, StridedLanes<0>(g, src, stride));
    } else {
        RotateSegments(g, src, dst, StridedLanes<0>(g, src, stride));
    }
}

} // namespace raster::detail
