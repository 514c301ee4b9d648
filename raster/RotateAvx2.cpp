// RotateBmp in 8 fixed-point lanes with AVX2, with the guard band argued in GuardBand.cpp, through
// the skeleton of detail/lanes.h. This file is built with the AVX2 flags and is only called after
// the processor has been checked, so it includes nothing with inline functions but the
// intrinsics and the skeleton.
//
// Rows of a strided block go in blocks of 8 x 8 pixels (detail/blocks.h), each quarter of a
// block's sources looked up in a window of 3 to 8 source rows by a byte shuffle a row (near the
// band or the area's far edges the whole block in a window of 11 rows), checked lane by lane at
// the edges of the area; the last rows of a picture whose height is not a multiple of 8 go 8 pixels
// a step, every lane checked (a masked gather), and inside InnerSpan 32 pixels a step without
// checks, the offsets worked out in the lanes and the pixels read with byte loads. Rows given by
// pointers alone go 8 pixels a step, every lane checked.

// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers (clang
// has no such warning, nor its name).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "raster/detail/blocks.h"
#include "raster/detail/lanes.h"
#include "raster/detail/quarters_avx2.h"
#include "raster/detail/rotate.h"

#include <cstdint>

namespace ximage3 {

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

// All-ones in the lanes whose fixed-point sums u or v lie in the band (`high`: see
// LaneHighFraction).
inline __m256i InBandLanes(__m256i u, __m256i v, __m256i high) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(u, high), zero),
                           _mm256_cmpeq_epi32(_mm256_and_si256(v, high), zero));
}

// The sums of 8 lanes and the segment's base pixel.
struct Sums8 {
    __m256i u, v;
    __m256i col0, row0;
};

// What every 8-lane step shares.
struct Common {
    static constexpr int kLanes = 8;
    using Sums = Sums8;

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
        highFraction = _mm256_set1_epi32(LaneHighFraction(b));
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

    __m256i InBand(const Sums8& s) const { return InBandLanes(s.u, s.v, highFraction); }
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

    // The lanes in the band, bit i for lane i.
    static std::uint64_t BandLanes(const Checks& c) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(c.near)));
    }

    // The words at `word` in the rows of the lanes that hit, from their row pointers in src.
    static __m256i FromRows(const Checks& c, __m256i word, std::uint8_t* const* src) {
        const __m128i lo =
            GatherFromPointers(src, _mm256_castsi256_si128(c.row), _mm256_castsi256_si128(word),
                               _mm256_castsi256_si128(c.hitV));
        const __m128i hi = GatherFromPointers(src, _mm256_extracti128_si256(c.row, 1),
                                              _mm256_extracti128_si256(word, 1),
                                              _mm256_extracti128_si256(c.hitV, 1));
        return _mm256_set_m128i(hi, lo);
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
        return CheckedStep(*this, s, left, out, [this](const Checks& c, __m256i word) {
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(c.row, strideV), word);
            return _mm256_mask_i32gather_epi32(
                _mm256_setzero_si256(), reinterpret_cast<const int*>(base), index, c.hitV, 1);
        });
    }

    // Offsets from row 0 reach every pixel: ConstantStride keeps them within 32 bits.
    static bool Reaches(const GuardedSetup&, std::int32_t) { return true; }

    // The offsets from row 0 of 8 inner lanes' sources, unchecked, and their lanes in the band.
    __m256i InnerIndex(Sums& s, __m256i& near) const {
        near = InBand(s);
        const __m256i col = _mm256_add_epi32(_mm256_srai_epi32(s.u, shift), s.col0);
        const __m256i row = _mm256_add_epi32(_mm256_srai_epi32(s.v, shift), s.row0);
        Advance(s);
        return _mm256_add_epi32(_mm256_mullo_epi32(row, strideV), col);
    }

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

// Blocks of 8 x 8 pixels (blocks.h) for rows one stride apart. As on the AVX-512 path, a block's
// sources lie within 11 source rows and 11 columns of the least of each, and a lane's row and
// column relative to that corner make its index, 16 a row. Each of the 11 rows, its 16 bytes in
// both halves of a register, is looked up by a byte shuffle for the lanes on it: from the last
// row to the first, a lane takes the row's byte while its index lies at or below the row's end,
// so that its own row is the last to write it. Most unchecked blocks take QuarterWindows instead,
// and this window only where a lane may lie in the band or a quarter's window would reach past the
// area.
template <bool kPrefetch>
struct BlockLanes : BlockGeometry {
    static constexpr int kWindowRows = kBlockWindowRows;
    __m256i laneU, laneV;      // lane c of a block's row: c cos and -c sin
    __m256i rowU, rowV;        // a row on: sin and cos
    __m256i highFraction;      // as in Common
    __m256i ends[kWindowRows]; // per window row i: what moves the index of row i to 0x70 .. 0x7F
    __m256i order;             // dwords of the packed indexes back into rows
    __m256i cornerU, cornerV;  // lane b: the sums of block b's corner less the group's
    QuarterWindows quarters;

    BlockLanes(const GuardedSetup& g, std::uint8_t* const* src, std::int32_t rowStride)
        : BlockGeometry(g, src, rowStride), quarters(g.lanes, leastU, leastV, rowStride) {
        const LaneBand& b = g.lanes;
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        laneU = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(b.cos));
        laneV = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(-b.sin));
        rowU = _mm256_set1_epi32(b.sin);
        rowV = _mm256_set1_epi32(b.cos);
        highFraction = _mm256_set1_epi32(LaneHighFraction(b));
        // Rows up to 7: a saturating add of 0x70 - 16 i; from 8 on, a subtraction of 16 i - 0x70,
        // which for the lanes of later rows (index up to 175) stays below 0x100.
        for (int i = 0; i < kWindowRows; ++i)
            ends[i] = _mm256_set1_epi8(static_cast<char>(i < 8 ? 0x70 - 16 * i : 16 * i - 0x70));
        order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        cornerU = _mm256_add_epi32(_mm256_mullo_epi32(lanes, _mm256_set1_epi32(blockU)),
                                   _mm256_set1_epi32(leastU));
        cornerV = _mm256_add_epi32(_mm256_mullo_epi32(lanes, _mm256_set1_epi32(blockV)),
                                   _mm256_set1_epi32(leastV));
    }

    // The corners of the 8 blocks of a group at s.
    QuarterCorners CornersOf(const SegmentSums& s) const {
        QuarterCorners q;
        const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(s.u), cornerU);
        const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(s.v), cornerV);
        const __m128i whole = _mm_cvtsi32_si128(shift), low = _mm_cvtsi32_si128(quarters.low);
        const __m256i col = _mm256_sra_epi32(u, whole), row = _mm256_sra_epi32(v, whole);
        const __m256i fraction = _mm256_set1_epi32(static_cast<std::int32_t>((1u << shift) - 1u));
        _mm256_store_si256(reinterpret_cast<__m256i*>(q.col), col);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q.row), row);
        const __m256i fu = _mm256_srl_epi32(_mm256_and_si256(u, fraction), low);
        const __m256i fv = _mm256_srl_epi32(_mm256_and_si256(v, fraction), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q.fractionU), fu);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q.fractionV), fv);
        // Every row and column the windows read inside the area (they start at or after the
        // corner, an unchecked block's least source), and no lane in the band: the bits of the
        // buckets gathered as 32-bit words.
        const __m256i inside = _mm256_and_si256(
            _mm256_cmpgt_epi32(_mm256_set1_epi32(rows - s.row - quarters.lastRow), row),
            _mm256_cmpgt_epi32(_mm256_set1_epi32(cols - s.col - quarters.lastColumn), col));
        auto bucket = [](const std::uint64_t* band, __m256i f) {
            const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(band),
                                                        _mm256_srli_epi32(f, 5), 4);
            return _mm256_srlv_epi32(word, _mm256_and_si256(f, _mm256_set1_epi32(31)));
        };
        const __m256i band = _mm256_and_si256(
            _mm256_or_si256(bucket(quarters.bandU, fu), bucket(quarters.bandV, fv)),
            _mm256_set1_epi32(1));
        const __m256i clear = _mm256_cmpeq_epi32(band, _mm256_setzero_si256());
        q.quarters = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(inside, clear))));
        return q;
    }

    // The lanes' sums from the window's corner, `col` and `row` on from the base pixel: the same
    // fractions, whole parts less its row and column.
    [[gnu::always_inline]] void FromCorner(std::int32_t u0, std::int32_t v0, std::int32_t col,
                                           std::int32_t row, __m256i& u, __m256i& v) const {
        u = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<std::int32_t>(
                static_cast<std::uint32_t>(u0) - (static_cast<std::uint32_t>(col) << shift))),
            laneU);
        v = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<std::int32_t>(
                static_cast<std::uint32_t>(v0) - (static_cast<std::uint32_t>(row) << shift))),
            laneV);
    }

    // The pixels of a block whose indexes, packed (rows 0 .. 3 in upper, 4 .. 7 in lower), point
    // into the window's rows, `step` bytes apart.
    [[gnu::always_inline]] void LookUp(const std::uint8_t* window, std::int64_t step, __m256i upper,
                                       __m256i lower, __m256i& top, __m256i& bottom) const {
        auto windowRow = [&](int i) {
            return _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + i * step)));
        };
        const __m256i lastRow = windowRow(kWindowRows - 1);
        __m256i x = _mm256_shuffle_epi8(lastRow, _mm256_sub_epi8(upper, ends[kWindowRows - 1]));
        __m256i y = _mm256_shuffle_epi8(lastRow, _mm256_sub_epi8(lower, ends[kWindowRows - 1]));
#pragma GCC unroll 10
        for (int i = kWindowRows - 2; i >= 0; --i) {
            const __m256i t = windowRow(i);
            const __m256i su =
                i < 8 ? _mm256_adds_epu8(upper, ends[i]) : _mm256_sub_epi8(upper, ends[i]);
            const __m256i sl =
                i < 8 ? _mm256_adds_epu8(lower, ends[i]) : _mm256_sub_epi8(lower, ends[i]);
            x = _mm256_blendv_epi8(_mm256_shuffle_epi8(t, su), x, su);
            y = _mm256_blendv_epi8(_mm256_shuffle_epi8(t, sl), y, sl);
        }
        top = _mm256_permutevar8x32_epi32(x, order);
        bottom = _mm256_permutevar8x32_epi32(y, order);
    }

    // The window at `row`, `col` from the base pixel of s: its rows one stride apart in the
    // source (`step` set to the stride), or near the area's last row or the end of a row a copy in
    // `copy`, 16 bytes a row (`step` 16), of what lies inside. Rows past the last repeat it. Near
    // the end of a row the unchecked blocks read its whole 4-byte words only, which hold every
    // column their lanes take (up to W - 4); the checked ones (kEveryByte) reach the last column
    // and copy every byte inside the row.
    template <bool kEveryByte>
    [[gnu::always_inline]] const std::uint8_t*
    WindowAt(std::uintptr_t origin, const SegmentSums& s, std::int32_t row, std::int32_t col,
             std::uint8_t* copy, std::int64_t& step) const {
        const std::uintptr_t at =
            origin + static_cast<std::uintptr_t>(std::int64_t{row} * stride + col);
        const std::int32_t room = cols - (s.col + col), last = rows - 1 - (s.row + row);
        step = stride;
        if (room >= 16 && last >= kWindowRows - 1) [[likely]]
            return reinterpret_cast<const std::uint8_t*>(at);
        for (int i = 0; i < kWindowRows; ++i) {
            const std::int64_t k = i < last ? i : last;
            const std::uintptr_t from = at + static_cast<std::uintptr_t>(k * stride);
            if constexpr (kEveryByte) {
                __builtin_memset(copy + 16 * i, 0, 16);
                __builtin_memcpy(copy + 16 * i, reinterpret_cast<const void*>(from),
                                 static_cast<std::size_t>(room < 16 ? room : 16));
            } else {
                const __m128i words =
                    _mm_cmpgt_epi32(_mm_set1_epi32(room / 4), _mm_setr_epi32(0, 1, 2, 3));
                _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16 * i),
                                _mm_maskload_epi32(reinterpret_cast<const int*>(from), words));
            }
        }
        step = 16;
        return copy;
    }

    // One block at sums u0, v0 from the base pixel: its rows 0 .. 3 and 4 .. 7 as 64-bit words of
    // two registers, and its pixels in the band.
    void Block(std::uintptr_t origin, const SegmentSums& s, std::int32_t u0, std::int32_t v0,
               __m256i& top, __m256i& bottom, std::uint64_t& band) const {
        const std::int32_t col = (u0 + leastU) >> shift, row = (v0 + leastV) >> shift;
        if constexpr (kPrefetch) AskForLater(origin, u0, v0);
        alignas(16) std::uint8_t copy[16 * kWindowRows];
        std::int64_t step;
        const std::uint8_t* window = WindowAt<false>(origin, s, row, col, copy, step);
        __m256i u, v;
        FromCorner(u0, v0, col, row, u, v);
        __m256i least = _mm256_set1_epi32(-1);
        auto indexRow = [&]() {
            const __m256i index = _mm256_add_epi32(
                _mm256_slli_epi32(_mm256_srai_epi32(v, shift), 4), _mm256_srai_epi32(u, shift));
            least = _mm256_min_epu32(least, _mm256_min_epu32(_mm256_and_si256(u, highFraction),
                                                             _mm256_and_si256(v, highFraction)));
            u = _mm256_add_epi32(u, rowU);
            v = _mm256_add_epi32(v, rowV);
            return index;
        };
        // Rows 0 .. 3 and 4 .. 7, 4 columns to a dword, dwords out of order (see order).
        const __m256i i0 = indexRow(), i1 = indexRow(), i2 = indexRow(), i3 = indexRow();
        const __m256i upper =
            _mm256_packus_epi16(_mm256_packus_epi32(i0, i1), _mm256_packus_epi32(i2, i3));
        const __m256i i4 = indexRow(), i5 = indexRow(), i6 = indexRow(), i7 = indexRow();
        const __m256i lower =
            _mm256_packus_epi16(_mm256_packus_epi32(i4, i5), _mm256_packus_epi32(i6, i7));
        band = 0;
        if (!_mm256_testz_si256(_mm256_cmpeq_epi32(least, _mm256_setzero_si256()),
                                _mm256_set1_epi32(-1))) [[unlikely]]
            band = Band(u0, v0);
        LookUp(window, step, upper, lower, top, bottom);
    }

    // One block as Block, from the four quarters' windows of kRows rows: block b of a group at
    // `origin`, whose corners say it takes them.
    template <int kRows>
    [[gnu::always_inline]] void QuarterBlock(std::uintptr_t origin, const QuarterCorners& q, int b,
                                             __m256i& top, __m256i& bottom) const {
        const std::uintptr_t corner =
            origin + static_cast<std::uintptr_t>(std::int64_t{q.row[b]} * stride + q.col[b]);
        const __m256i fu = _mm256_set1_epi16(static_cast<std::int16_t>(q.fractionU[b]));
        const __m256i fv = _mm256_set1_epi16(static_cast<std::int16_t>(q.fractionV[b]));
        const __m128i columnShift = _mm_cvtsi32_si128(quarters.bits),
                      rowShift = _mm_cvtsi32_si128(quarters.bits - 3);
        const __m256i rowBits = _mm256_set1_epi16(0x38);
        auto half = [&](int h) {
            // Each lane's index 8 row + column: a window row's 8 bytes beside the next row's.
            __m256i index[2];
            for (int p = 0; p < 2; ++p) {
                const __m256i u = _mm256_add_epi16(fu, quarters.fractionU[h][p]);
                const __m256i v = _mm256_add_epi16(fv, quarters.fractionV[h][p]);
                index[p] =
                    _mm256_add_epi16(_mm256_srl_epi16(u, columnShift),
                                     _mm256_and_si256(_mm256_srl_epi16(v, rowShift), rowBits));
            }
            const __m256i at = _mm256_packus_epi16(index[0], index[1]);
            const auto* left = reinterpret_cast<const std::uint8_t*>(
                corner + static_cast<std::uintptr_t>(quarters.offset[2 * h]));
            const auto* right = reinterpret_cast<const std::uint8_t*>(
                corner + static_cast<std::uintptr_t>(quarters.offset[2 * h + 1]));
            // Two rows of a quarter's window in each half, 8 bytes each (the last alone when
            // kRows is odd).
            auto rowPair = [&](const std::uint8_t* from, int i) {
                const __m128i first =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 2 * i * stride));
                if (2 * i + 1 == kRows) return first;
                return _mm_castpd_si128(
                    _mm_loadh_pd(_mm_castsi128_pd(first),
                                 reinterpret_cast<const double*>(from + (2 * i + 1) * stride)));
            };
            constexpr int kPairs = (kRows + 1) / 2;
            __m256i picked[kPairs];
#pragma GCC unroll 4
            for (int i = 0; i < kPairs; ++i) {
                const __m256i window = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(rowPair(left, i)), rowPair(right, i), 1);
                picked[i] = _mm256_shuffle_epi8(window, at);
            }
            return _mm256_permutevar8x32_epi32(SelectRow<kPairs>(picked, at), order);
        };
        top = half(0);
        bottom = half(1);
    }

    // One block at the area's edges, as Block, with the lanes to write: all-ones bytes, in the
    // layout of the pixels, where the source lies inside the area and the lane outside the band.
    // The window is moved into the area, which still holds every source inside it. The lanes'
    // columns and rows from the window's corner are packed to signed bytes as their indexes are,
    // and tested 32 at a time against the area's bounds, clamped to a byte: a lane whose source is
    // inside lies within the window (columns 0 .. 15, rows 0 .. 10), and saturation keeps every
    // other lane on its side of the bounds.
    void CheckedBlock(std::uintptr_t origin, const SegmentSums& s, std::int32_t u0, std::int32_t v0,
                      __m256i& top, __m256i& bottom, __m256i& topWritten, __m256i& bottomWritten,
                      std::uint64_t& band) const {
        std::int32_t row = (v0 + leastV) >> shift, col = (u0 + leastU) >> shift;
        IntoArea(s, row, col);
        alignas(16) std::uint8_t copy[16 * kWindowRows];
        std::int64_t step;
        const std::uint8_t* window = WindowAt<true>(origin, s, row, col, copy, step);
        __m256i u, v;
        FromCorner(u0, v0, col, row, u, v);
        __m256i x[8], y[8];
        __m256i least = _mm256_set1_epi32(-1);
        for (int a = 0; a < 8; ++a) {
            x[a] = _mm256_srai_epi32(u, shift);
            y[a] = _mm256_srai_epi32(v, shift);
            least = _mm256_min_epu32(least, _mm256_min_epu32(_mm256_and_si256(u, highFraction),
                                                             _mm256_and_si256(v, highFraction)));
            u = _mm256_add_epi32(u, rowU);
            v = _mm256_add_epi32(v, rowV);
        }
        // Rows 0 .. 3 and 4 .. 7 as signed bytes, 4 columns to a dword, dwords out of order (see
        // order).
        auto pack = [](const __m256i* w) {
            return _mm256_packs_epi16(_mm256_packs_epi32(w[0], w[1]),
                                      _mm256_packs_epi32(w[2], w[3]));
        };
        auto byteBound = [](std::int32_t t) {
            return _mm256_set1_epi8(static_cast<char>(t < -128 ? -128 : t > 127 ? 127 : t));
        };
        // Inside the area, from the window's corner: columns -(its column) .. W - 1 - its column,
        // rows -(its row) .. H - 1 - its row.
        const __m256i colBefore = byteBound(-(s.col + col) - 1),
                      colEnd = byteBound(cols - (s.col + col));
        const __m256i rowBefore = byteBound(-(s.row + row) - 1),
                      rowEnd = byteBound(rows - (s.row + row));
        const __m256i rowBits = _mm256_set1_epi8(static_cast<char>(0xF0));
        auto half = [&](int from, __m256i& index, __m256i& written) {
            const __m256i cx = pack(x + from), cy = pack(y + from);
            // 16 row + column, exact for the lanes written (rows 0 .. 10, columns 0 .. 15).
            index = _mm256_add_epi8(_mm256_and_si256(_mm256_slli_epi16(cy, 4), rowBits), cx);
            written = _mm256_permutevar8x32_epi32(
                _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi8(cx, colBefore),
                                                  _mm256_cmpgt_epi8(colEnd, cx)),
                                 _mm256_and_si256(_mm256_cmpgt_epi8(cy, rowBefore),
                                                  _mm256_cmpgt_epi8(rowEnd, cy))),
                order);
        };
        __m256i upper, lower;
        half(0, upper, topWritten);
        half(4, lower, bottomWritten);
        band = 0;
        if (!_mm256_testz_si256(_mm256_cmpeq_epi32(least, _mm256_setzero_si256()),
                                _mm256_set1_epi32(-1))) [[unlikely]] {
            band = Band(u0, v0);
            topWritten =
                _mm256_andnot_si256(BytesOfBits(static_cast<std::uint32_t>(band)), topWritten);
            bottomWritten = _mm256_andnot_si256(BytesOfBits(static_cast<std::uint32_t>(band >> 32)),
                                                bottomWritten);
        }
        LookUp(window, step, upper, lower, top, bottom);
    }

    // All-ones byte j where bit j of `bits` is set: a block's 4 rows of lanes in the layout of
    // its pixels.
    static __m256i BytesOfBits(std::uint32_t bits) {
        // Byte j / 8 of the word to each byte of its row's 8, then each byte's own bit.
        const __m256i spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<std::int32_t>(bits)),
                                _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m256i bit = _mm256_set1_epi64x(0x8040201008040201);
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    }

    // The block's pixels in the band, bit 8a + c: the rare case, lane by lane again.
    std::uint64_t Band(std::int32_t u0, std::int32_t v0) const {
        std::uint64_t bits = 0;
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(u0), laneU);
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(v0), laneV);
        for (int a = 0; a < 8; ++a) {
            const __m256i in = InBandLanes(u, v, highFraction);
            bits |=
                std::uint64_t{static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(in)))}
                << (8 * a);
            u = _mm256_add_epi32(u, rowU);
            v = _mm256_add_epi32(v, rowV);
        }
        return bits;
    }

    // `width` columns (1 to 64) from column k of the 8 rows out[0 .. 7], in blocks: whole ones
    // whose sources all lie inside the area, or (kChecked) the blocks at the area's edges, each
    // row's 32 bytes blended into what it holds. The unchecked ones by the angle's count of rows in
    // the quarters' windows.
    template <bool kChecked>
    void Group(const GuardedSetup& g, const RowPlan& topRow, std::int32_t k, std::int32_t width,
               std::uint8_t* const* out, std::uint64_t (&bands)[kBlocksAGroup]) const {
        if constexpr (kChecked) {
            GroupOf<true, 0>(g, topRow, k, width, out, bands);
        } else {
            switch (quarters.rows) {
            case 3:
                GroupOf<false, 3>(g, topRow, k, width, out, bands);
                break;
            case 4:
                GroupOf<false, 4>(g, topRow, k, width, out, bands);
                break;
            case 5:
                GroupOf<false, 5>(g, topRow, k, width, out, bands);
                break;
            case 6:
                GroupOf<false, 6>(g, topRow, k, width, out, bands);
                break;
            case 7:
                GroupOf<false, 7>(g, topRow, k, width, out, bands);
                break;
            case 8:
                GroupOf<false, 8>(g, topRow, k, width, out, bands);
                break;
            default:
                GroupOf<false, 0>(g, topRow, k, width, out, bands);
                break;
            }
        }
    }

    // Group with quarters' windows of kRows rows for the unchecked blocks that can take them (0:
    // none). Out of line: inlined into the visit of a band (as GCC did once it had one caller), the
    // unchecked groups took 1.25 times as long at 400 x 400.
    template <bool kChecked, int kRows>
    [[gnu::noinline]] void GroupOf(const GuardedSetup& g, const RowPlan& topRow, std::int32_t k,
                                   std::int32_t width, std::uint8_t* const* out,
                                   std::uint64_t (&bands)[kBlocksAGroup]) const {
        const SegmentSums s = SegmentStart(g, topRow.ku, topRow.kv, k);
        const std::uintptr_t origin = Origin(s);
        const std::int32_t blocks = (width + kBlockSide - 1) / kBlockSide;
        QuarterCorners corners;
        if constexpr (kRows > 0) corners = CornersOf(s);
        // Four blocks at a time: their rows 0 .. 3 (and 4 .. 7) as a 4 x 4 matrix of 64-bit
        // words, transposed into 32 bytes of each row.
        for (int half = 0; half < kBlocksAGroup; half += 4) {
            if (half >= blocks) break;
            __m256i top[4], bottom[4], topWritten[4], bottomWritten[4];
            for (int j = 0; j < 4; ++j) {
                const int b = half + j;
                if (b >= blocks) {
                    top[j] = bottom[j] = _mm256_setzero_si256();
                    if constexpr (kChecked)
                        topWritten[j] = bottomWritten[j] = _mm256_setzero_si256();
                    continue;
                }
                const std::int32_t u0 = s.u + b * blockU, v0 = s.v + b * blockV;
                if constexpr (kChecked) {
                    CheckedBlock(origin, s, u0, v0, top[j], bottom[j], topWritten[j],
                                 bottomWritten[j], bands[b]);
                    // The block's columns before `width`, in each of its rows.
                    const std::int32_t left = width - kBlockSide * b;
                    const std::uint64_t columns =
                        (left >= kBlockSide ? 0xFFu : (1u << left) - 1u) * 0x0101010101010101u;
                    bands[b] &= columns;
                    // The same as bytes of each row's 64-bit word.
                    const __m256i in = _mm256_set1_epi64x(
                        left >= kBlockSide ? -1 : static_cast<long long>((1ull << 8 * left) - 1));
                    topWritten[j] = _mm256_and_si256(topWritten[j], in);
                    bottomWritten[j] = _mm256_and_si256(bottomWritten[j], in);
                } else {
                    if constexpr (kRows > 0) {
                        if ((corners.quarters >> b) & 1) [[likely]] {
                            if constexpr (kPrefetch) AskForLater(origin, u0, v0);
                            QuarterBlock<kRows>(origin, corners, b, top[j], bottom[j]);
                            bands[b] = 0;
                            continue;
                        }
                    }
                    Block(origin, s, u0, v0, top[j], bottom[j], bands[b]);
                }
            }
            auto transpose = [](const __m256i(&x)[4], __m256i(&r)[4]) {
                const __m256i a = _mm256_unpacklo_epi64(x[0], x[1]);
                const __m256i b = _mm256_unpackhi_epi64(x[0], x[1]);
                const __m256i c = _mm256_unpacklo_epi64(x[2], x[3]);
                const __m256i d = _mm256_unpackhi_epi64(x[2], x[3]);
                r[0] = _mm256_permute2x128_si256(a, c, 0x20);
                r[1] = _mm256_permute2x128_si256(b, d, 0x20);
                r[2] = _mm256_permute2x128_si256(a, c, 0x31);
                r[3] = _mm256_permute2x128_si256(b, d, 0x31);
            };
            const std::int32_t at = k + 8 * half;
            if constexpr (kChecked) {
                auto store = [&](const __m256i(&x)[4], const __m256i(&m)[4],
                                 std::uint8_t* const* to) {
                    __m256i r[4], w[4];
                    transpose(x, r);
                    transpose(m, w);
                    for (int i = 0; i < 4; ++i) {
                        std::uint8_t* p = to[i] + at;
                        if (at + 32 <= cols) {
                            // The bytes not written are stored back as they were.
                            auto* q = reinterpret_cast<__m256i*>(p);
                            _mm256_storeu_si256(
                                q, _mm256_blendv_epi8(_mm256_loadu_si256(q), r[i], w[i]));
                            continue;
                        }
                        // Past the row's end: its whole 8-byte words the same way, masked,
                        // and the bytes of the last part word one by one.
                        const std::int32_t inRow = cols - at, words = inRow / 8;
                        const __m256i whole = _mm256_cmpgt_epi64(_mm256_set1_epi64x(words),
                                                                 _mm256_setr_epi64x(0, 1, 2, 3));
                        auto* q = reinterpret_cast<long long*>(p);
                        _mm256_maskstore_epi64(
                            q, whole,
                            _mm256_blendv_epi8(_mm256_maskload_epi64(q, whole), r[i], w[i]));
                        alignas(32) std::uint8_t px[32], keep[32];
                        _mm256_store_si256(reinterpret_cast<__m256i*>(px), r[i]);
                        _mm256_store_si256(reinterpret_cast<__m256i*>(keep), w[i]);
                        for (std::int32_t c = 8 * words; c < inRow; ++c)
                            if (keep[c] != 0) p[c] = px[c];
                    }
                };
                store(top, topWritten, out);
                store(bottom, bottomWritten, out + 4);
                continue;
            }
            const int count = blocks - half < 4 ? blocks - half : 4;
            const __m256i keep =
                _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
            auto store = [&](const __m256i(&x)[4], std::uint8_t* const* to) {
                __m256i r[4];
                transpose(x, r);
                for (int i = 0; i < 4; ++i) {
                    auto* p = reinterpret_cast<long long*>(to[i] + at);
                    if (count == 4)
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), r[i]);
                    else
                        _mm256_maskstore_epi64(p, keep, r[i]);
                }
            };
            store(top, out);
            store(bottom, out + 4);
        }
        if constexpr (kPrefetch && !kChecked) AskToWrite(out, k);
    }
};

} // namespace

void RotateAvx2(const GuardedSetup& g, std::uint8_t* const* src, std::uint8_t* const* dst) {
    RotateVectorPath<PointerLanes<Common>, StridedLanes, BlockLanes>(g, src, dst);
}

} // namespace raster::detail

} // namespace ximage3
