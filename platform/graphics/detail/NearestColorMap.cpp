// An entry is a candidate for a cell when its least distance to the cell is at most the
// greatest distance from the cell to some entry: any entry beyond that bound is farther from
// every colour of the cell than that entry is. The cells are found coarse to fine, 8, 16, 32
// and 64 a channel, as far as asked: an entry that can be nearest in a cell can be nearest in the
// cell around it, so each cell only tries the candidates of the cell it lies in rather than all
// 256.
#include "platform/graphics/detail/NearestColorMap.h"

#include "platform/graphics/detail/ParallelFor.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace ximage3 {

namespace {

// A level of cells, 1 << bits a channel, cut into slices of one red value each: a slice's
// candidate lists (each its count, then its entries as in NearestColorMap) and, for each cell of
// the slice, where its list starts.
struct Level {
    int bits = 0;
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<std::vector<std::uint32_t>> starts;
};

// Least and greatest squared distance along one axis from v to the cell lo .. lo + side - 1.
int Near(int v, int lo, int side) {
    const int hi = lo + side - 1;
    const int d = v < lo ? lo - v : v > hi ? v - hi : 0;
    return d * d;
}
int Far(int v, int lo, int side) {
    const int d = std::max(std::abs(v - lo), std::abs(v - (lo + side - 1)));
    return d * d;
}

// The cells of `bits` a channel, each trying the candidates of its cell in `parent` (every
// entry of `all` when parent has no cells). Keeps the candidates' order.
Level Refine(const std::vector<std::uint32_t>& all, const Level& parent, int bits) {
    const int perAxis = 1 << bits, side = 256 >> bits, up = bits - parent.bits;
    Level level;
    level.bits = bits;
    level.lists.resize(static_cast<std::size_t>(perAxis));
    level.starts.resize(static_cast<std::size_t>(perAxis));
    // Each entry's least and greatest squared distance along one axis to each cell's span of
    // it, by entry index: a candidate's bounds are then three lookups each.
    struct Axis {
        std::array<int, 256> near{}, far{};
        void Fill(const std::vector<std::uint32_t>& all, int channel, int lo, int side) {
            for (const std::uint32_t c : all) {
                const int v = int((c >> (8 * channel)) & 0xFF);
                near[c >> 24] = Near(v, lo, side);
                far[c >> 24] = Far(v, lo, side);
            }
        }
    };
    std::vector<Axis> blues(static_cast<std::size_t>(perAxis));
    for (int blue = 0; blue < perAxis; ++blue)
        blues[std::size_t(blue)].Fill(all, 2, blue * side, side);
    auto fill = [&](int red) {
        std::vector<std::uint32_t>& list = level.lists[std::size_t(red)];
        std::vector<std::uint32_t>& start = level.starts[std::size_t(red)];
        std::array<int, 256> bounds;
        std::array<std::uint32_t, 256> kept;
        Axis reds, greens;
        reds.Fill(all, 0, red * side, side);
        for (int green = 0; green < perAxis; ++green) {
            greens.Fill(all, 1, green * side, side);
            for (int blue = 0; blue < perAxis; ++blue) {
                const std::uint32_t* from = all.data();
                const std::uint32_t* to = from + all.size();
                if (!parent.lists.empty()) {
                    const int pr = red >> up, pg = green >> up, pb = blue >> up;
                    const std::vector<std::uint32_t>& slice = parent.lists[std::size_t(pr)];
                    from = slice.data() +
                           parent.starts[std::size_t(pr)][std::size_t((pg << parent.bits) | pb)];
                    to = from + 1 + *from;
                    ++from;
                }
                const Axis& across = blues[std::size_t(blue)];
                int limit = std::numeric_limits<int>::max();
                const std::size_t n = std::size_t(to - from);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t e = from[i] >> 24;
                    bounds[i] = reds.near[e] + greens.near[e] + across.near[e];
                    limit = std::min(limit, reds.far[e] + greens.far[e] + across.far[e]);
                }
                // Kept without a branch: which candidates stay is hard to foresee.
                std::size_t count = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    kept[count] = from[i];
                    count += bounds[i] <= limit;
                }
                start.push_back(std::uint32_t(list.size()));
                list.push_back(std::uint32_t(count));
                list.insert(list.end(), kept.begin(), kept.begin() + std::ptrdiff_t(count));
            }
        }
    };
    platform::detail::ParallelFor(perAxis, platform::detail::PoolHelpers(), fill);
    return level;
}

} // namespace

NearestColorMap::NearestColorMap(const TColor* colors, int count, int bits)
    : bits_(std::clamp(bits, kLeastBits, kMostBits)), shift_(8 - bits_), rgb_(std::size_t(count)) {
    std::vector<std::uint32_t> all;
    for (int i = 0; i < count; ++i) {
        rgb_[std::size_t(i)] = std::uint32_t(GetRValue(colors[i])) |
                               std::uint32_t(GetGValue(colors[i])) << 8 |
                               std::uint32_t(GetBValue(colors[i])) << 16;
        all.push_back(rgb_[std::size_t(i)] | std::uint32_t(i) << 24);
    }
    Level level = Refine(all, Level{}, kLeastBits);
    for (int finer = kLeastBits + 1; finer <= bits_; ++finer) level = Refine(all, level, finer);
    // One table: single candidates go into the cell's entry, longer lists after each other. A
    // list the same as the cell's neighbour's before it in blue or green is shared: far fewer
    // lists stay in the cache (a photo's dithered colours visit cells all over its gamut).
    const std::size_t perSlice = std::size_t(1) << (2 * bits_), perRow = std::size_t(1) << bits_;
    table_.resize(perSlice << bits_);
    auto same = [&](std::uint32_t entry, const std::uint32_t* list) {
        if (entry & kSingle) return false;
        const std::uint8_t* other = candidates_.data() + entry;
        if (*other != *list - 1) return false;
        for (std::uint32_t k = 1; k <= *list; ++k)
            if (other[k] != list[k] >> 24) return false;
        return true;
    };
    for (std::size_t red = 0; red < level.lists.size(); ++red) {
        const std::vector<std::uint32_t>& list = level.lists[red];
        for (std::size_t i = 0; i < perSlice; ++i) {
            const std::uint32_t* c = list.data() + level.starts[red][i];
            std::uint32_t& entry = table_[red * perSlice + i];
            if (*c == 1) {
                entry = kSingle | (c[1] >> 24);
            } else if (i % perRow && same(table_[red * perSlice + i - 1], c)) {
                entry = table_[red * perSlice + i - 1];
            } else if (i >= perRow && same(table_[red * perSlice + i - perRow], c)) {
                entry = table_[red * perSlice + i - perRow];
            } else {
                entry = std::uint32_t(candidates_.size());
                candidates_.push_back(std::uint8_t(*c - 1));
                for (std::uint32_t k = 1; k <= *c; ++k)
                    candidates_.push_back(std::uint8_t(c[k] >> 24));
            }
        }
    }
}

} // namespace ximage3
