// The nearest entry of a palette for any colour, found in a few steps: the colour cube is cut
// into cells (64 x 64 x 64 at most), and each cell keeps the entries that can be nearest to some
// colour inside it (one in many cells, seven on average in the cells a dithered photo visits at
// 64 a channel). The answer is exact, the same as NearestColorIndex's (the first entry on ties).
// Private to the class library.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <vector>

namespace ximage3 {

class NearestColorMap {
public:
    static constexpr int kLeastBits = 3, kMostBits = 6;

    // `count` (1 .. 256) colours, in cells of `bits` (kLeastBits .. kMostBits) a channel; the
    // cells are filled on the pool. Finer cells have fewer candidates each, so a lookup is
    // quicker, but there are eight times as many to fill for each bit: a small picture or a
    // sample is mapped sooner through coarse ones.
    NearestColorMap(const TColor* colors, int count, int bits = kMostBits);

    int Nearest(int r, int g, int b) const {
        const std::uint32_t cell = table_[std::size_t(((r >> shift_) << (2 * bits_)) |
                                                      ((g >> shift_) << bits_) | (b >> shift_))];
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

    int Red(int index) const { return int(rgb_[std::size_t(index)] & 0xFF); }
    int Green(int index) const { return int((rgb_[std::size_t(index)] >> 8) & 0xFF); }
    int Blue(int index) const { return int(rgb_[std::size_t(index)] >> 16); }

private:
    int bits_;                       // cells a channel: 1 << bits_
    int shift_;                      // a cell's side: 1 << shift_
    std::vector<std::uint32_t> rgb_; // the entries as red, green and blue bytes, low byte first
    // A cell's entry: kSingle plus the index of its only candidate, or where its candidates
    // start in candidates_: their count less one, then their indexes, ascending.
    static constexpr std::uint32_t kSingle = 0x80000000u;
    std::vector<std::uint32_t> table_;
    std::vector<std::uint8_t> candidates_;
};

} // namespace ximage3
