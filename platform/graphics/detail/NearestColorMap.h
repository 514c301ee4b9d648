// The nearest entry of a palette for any colour, found in a few steps: the colour cube is cut
// into 64 x 64 x 64 cells, and each cell keeps the entries that can be nearest to some colour
// inside it (one in many cells, seven on average in the cells a dithered photo visits). The
// answer is exact, the same as NearestColorIndex's (the first entry on ties). For dithering it can
// answer instead with the entry nearest to the middle of the colour's cell, from one table of
// 64^3 bytes. Private to the class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <vector>

namespace ximage3 {

class NearestColorMap {
public:
    // What the map answers: Nearest, or only NearNearest (much less to build).
    enum Lookup { kExact, kNearMiddle };

    // `count` (1 .. 256) colours; the cells are filled on the pool.
    NearestColorMap(const TColor* colors, int count, Lookup lookup = kExact);

    // With kExact.
    int Nearest(int r, int g, int b) const {
        const std::uint32_t cell = table_[std::size_t(((r >> kShift) << (2 * kBits)) |
                                                      ((g >> kShift) << kBits) | (b >> kShift))];
        if (cell & kSingle) return int(cell & 0xFF);
        // A list of n + 1 entries: its count n, then the indexes. No early way out: a loop of a
        // known length without branches beats one that stops sooner but mispredicts.
        const std::uint8_t* c = candidates_.data() + cell;
        const std::uint8_t* end = c + 2 + *c;
        int best = 0, bestDistance = 1 << 30;
        for (++c; c != end; ++c) {
            const std::uint32_t rgb = rgb_[*c];
            const int dr = int(rgb & 0xFF) - r, dg = int((rgb >> 8) & 0xFF) - g,
                      db = int(rgb >> 16) - b;
            const int d = dr * dr + dg * dg + db * db;
            const bool nearer = d < bestDistance; // candidates by index: the first wins ties
            bestDistance = nearer ? d : bestDistance;
            best = nearer ? int(*c) : best;
        }
        return best;
    }

    // The entry nearest to the middle of the colour's cell: the nearest entry for a colour or
    // one at most 3.5 (half a cell's diagonal) farther, in one look at a table of 256 KB. Good
    // enough where the error is carried on to the neighbours anyway, as in dithering. With
    // kNearMiddle.
    int NearNearest(int r, int g, int b) const {
        return centre_[std::size_t(((r >> kShift) << (2 * kBits)) | ((g >> kShift) << kBits) |
                                   (b >> kShift))];
    }

    int Red(int index) const { return int(rgb_[std::size_t(index)] & 0xFF); }
    int Green(int index) const { return int((rgb_[std::size_t(index)] >> 8) & 0xFF); }
    int Blue(int index) const { return int(rgb_[std::size_t(index)] >> 16); }

    static constexpr int kBits = 6;          // cells a channel: 1 << kBits
    static constexpr int kShift = 8 - kBits; // a cell's side: 1 << kShift

private:
    std::vector<std::uint32_t> rgb_; // the entries as red, green and blue bytes, low byte first
    // A cell's entry: kSingle plus the index of its only candidate, or where its candidates
    // start in candidates_: their count less one, then their indexes, ascending.
    static constexpr std::uint32_t kSingle = 0x80000000u;
    std::vector<std::uint32_t> table_;
    std::vector<std::uint8_t> candidates_;
    std::vector<std::uint8_t> centre_; // a cell's entry nearest to its middle
};

} // namespace ximage3
