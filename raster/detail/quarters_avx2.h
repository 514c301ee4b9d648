// The AVX2 blocks' quarters (RotateAvx2.cpp): the windows of a block's four quarters of 4 x 4
// pixels, fixed for the angle, and the choice among their rows. Included by RotateAvx2.cpp alone,
// which is built with the AVX2 flags and includes the intrinsics first (their warnings silenced
// there); like the other detail headers it brings in no inline function of external linkage.
#pragma once

#include "raster/detail/blocks.h"
#include "raster/detail/rotate.h"

#include <cstdint>
#include <immintrin.h>

namespace ximage3 {

namespace raster::detail {
namespace {

// A block's sources looked up in four small windows, one for each quarter of 4 x 4 pixels, in
// place of the 11 rows of the whole block: a quarter's sums span 3 (|sin| + |cos|) < 4.25 units
// either way, so its sources lie within 8 rows and 8 columns from a corner fixed for the angle
// (one more than the sums reach, for the carries), and a window row's 8 bytes sit beside the next
// row's in each half of a shuffled register. The
// lanes' rows and columns come from 16-bit sums of their fractions above the band: a lane's
// fraction above log2(threshold), added to the block's, carries into its row or column where the
// 32-bit sum does, except where the two low parts carry as well, and then the lane's own fraction
// lies below the threshold: the lane is in the band and rewritten by the exact form anyway. Whether
// a block holds any lane in the band is a function of its sums' fractions alone (the lanes' are
// fixed for the angle): a bit a bucket of the block's fraction, set where one of its 64 lanes can
// fall into the band, sends those blocks (about 3 in 100) to the whole window, which finds them.
struct QuarterWindows {
    // Buckets of the block's fraction from log2(threshold) up: at most this many fraction bits,
    // so that a lane's 16-bit sum (two such fractions and its row or column, 0 .. 7, above them)
    // holds its row or column whole.
    static constexpr int kMostBits = 13;
    static constexpr int kBucketWords = (1 << kMostBits) / 64;

    int rows = 0;           // rows of every quarter's window (3 .. 8), 0 when the angle has none
    int bits = 0, low = 0;  // fraction bits above the band and below it
    std::int64_t offset[4]; // from the block's corner to quarter (half, side)'s window, in bytes
    std::int32_t lastRow = 0, lastColumn = 0; // the farthest row and column read from the corner
    // Per register (rows 0 .. 3, 4 .. 7) and part (its first and second 16-bit word vector): the
    // lanes' columns and rows in their quarter's window before the carries, above their
    // fractions.
    __m256i fractionU[2][2], fractionV[2][2];
    std::uint64_t bandU[kBucketWords], bandV[kBucketWords];

    QuarterWindows(const LaneBand& b, std::int32_t leastU, std::int32_t leastV,
                   std::int64_t stride) {
        low = __builtin_ctz(static_cast<unsigned>(b.threshold));
        bits = b.shift - low;
        if (bits < 4 || bits > kMostBits) return;
        const std::int64_t mask = (std::int64_t{1} << b.shift) - 1;
        // Lane w of part p of register h: row 4h + 2p + (w % 8) / 4, column 4 (w / 8) + w % 4, so
        // that the packed bytes of a register hold in each 128-bit half one quarter, 4 bytes a
        // row, its left quarter in the lower half.
        struct Lane {
            std::int64_t u, v; // from the block's corner: at least 0
        };
        auto laneAt = [&](int h, int p, int w) {
            const int a = 4 * h + 2 * p + (w % 8) / 4, c = 4 * (w / 8) + w % 4;
            return Lane{std::int64_t{c} * b.cos + std::int64_t{a} * b.sin - leastU,
                        std::int64_t{a} * b.cos - std::int64_t{c} * b.sin - leastV};
        };
        // The rows and columns of each quarter's lanes, carries included.
        std::int64_t firstRow[4], endRow[4], firstCol[4], endCol[4];
        for (int q = 0; q < 4; ++q)
            firstRow[q] = firstCol[q] = INT64_MAX, endRow[q] = endCol[q] = 0;
        for (int h = 0; h < 2; ++h)
            for (int p = 0; p < 2; ++p)
                for (int w = 0; w < 16; ++w) {
                    const Lane l = laneAt(h, p, w);
                    const int q = 2 * h + w / 8;
                    const std::int64_t row = l.v >> b.shift, col = l.u >> b.shift;
                    firstRow[q] = row < firstRow[q] ? row : firstRow[q];
                    firstCol[q] = col < firstCol[q] ? col : firstCol[q];
                    endRow[q] = row + 2 > endRow[q] ? row + 2 : endRow[q];
                    endCol[q] = col + 2 > endCol[q] ? col + 2 : endCol[q];
                }
        std::int64_t most = 3;
        for (int q = 0; q < 4; ++q) {
            if (endCol[q] - firstCol[q] > 8) return;
            most = endRow[q] - firstRow[q] > most ? endRow[q] - firstRow[q] : most;
        }
        if (most > 8) return;
        for (int q = 0; q < 4; ++q) {
            offset[q] = firstRow[q] * stride + firstCol[q];
            const auto row = static_cast<std::int32_t>(firstRow[q] + most - 1);
            const auto col = static_cast<std::int32_t>(firstCol[q] + 7);
            lastRow = row > lastRow ? row : lastRow;
            lastColumn = col > lastColumn ? col : lastColumn;
        }
        for (int h = 0; h < 2; ++h)
            for (int p = 0; p < 2; ++p) {
                // The lane's row and column in its quarter's window (0 .. 7) above its fraction:
                // the carries add to them, and the sums wrap only past 8 rows or columns.
                alignas(32) std::uint16_t fu[16], fv[16];
                for (int w = 0; w < 16; ++w) {
                    const Lane l = laneAt(h, p, w);
                    const int q = 2 * h + w / 8;
                    fu[w] = static_cast<std::uint16_t>((((l.u >> b.shift) - firstCol[q]) << bits) +
                                                       ((l.u & mask) >> low));
                    fv[w] = static_cast<std::uint16_t>((((l.v >> b.shift) - firstRow[q]) << bits) +
                                                       ((l.v & mask) >> low));
                }
                fractionU[h][p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(fu));
                fractionV[h][p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(fv));
            }
        // A lane at offset d from the sums of the block's corner is in the band where their
        // fraction lies within the threshold above -d: two buckets at most.
        for (auto& word : bandU) word = 0;
        for (auto& word : bandV) word = 0;
        auto mark = [&](std::uint64_t* band, std::int64_t d) {
            const std::int64_t from = -d & mask, to = (from + b.threshold - 1) & mask;
            band[(from >> low) / 64] |= std::uint64_t{1} << ((from >> low) % 64);
            band[(to >> low) / 64] |= std::uint64_t{1} << ((to >> low) % 64);
        };
        for (int a = 0; a < 8; ++a)
            for (int c = 0; c < 8; ++c) {
                mark(bandU, std::int64_t{c} * b.cos + std::int64_t{a} * b.sin - leastU);
                mark(bandV, std::int64_t{a} * b.cos - std::int64_t{c} * b.sin - leastV);
            }
        rows = static_cast<int>(most);
    }
};

// The corners of a group's 8 blocks, worked out together: each one's row and column from the base
// pixel, its fractions above the band, and which blocks take the quarters' windows (bit b).
struct QuarterCorners {
    alignas(32) std::int32_t col[kBlocksAGroup], row[kBlocksAGroup];
    alignas(32) std::int32_t fractionU[kBlocksAGroup], fractionV[kBlocksAGroup];
    unsigned quarters;
};

// One of kRows shuffled tables for each byte, by bits 4, 5 and 6 of its index: pairs by bit 4
// (kLevel 0), pairs of pairs by bit 5, then bit 6. A byte blend looks at bit 7 only, where a
// 16-bit shift left by 3, 2 or 1 brings each byte's own bit.
template <int kRows, int kLevel = 0>
[[gnu::always_inline]] inline __m256i SelectRow(__m256i* row, __m256i index) {
    if constexpr (kRows == 1) {
        return row[0];
    } else {
        const __m256i bit = _mm256_slli_epi16(index, 3 - kLevel);
#pragma GCC unroll 4
        for (int j = 0; j < kRows / 2; ++j)
            row[j] = _mm256_blendv_epi8(row[2 * j], row[2 * j + 1], bit);
        if constexpr (kRows % 2 == 1) row[kRows / 2] = row[kRows - 1];
        return SelectRow<(kRows + 1) / 2, kLevel + 1>(row, index);
    }
}

} // namespace
} // namespace raster::detail

} // namespace ximage3
