// The colour quantiser: the palette a picture of many colours is reduced to, and the
// nearest entry of a palette for a colour.
#include "platform/graphics/detail/ColorQuantizer.h"

#include "platform/graphics/detail/BitmapImage.h"

#include <algorithm>
#include <cstdint>
#include <limits>

int NearestColorIndex(const TColor* colors, int count, TColor color) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        int dr = GetRValue(colors[i]) - GetRValue(color);
        int dg = GetGValue(colors[i]) - GetGValue(color);
        int db = GetBValue(colors[i]) - GetBValue(color);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

namespace {

// Median cut over a 5-5-5 histogram: boxes are split at the median of their longest side
// until there are `maxColors` of them; each box gives the mean colour of its pixels.
std::vector<TColor> ChoosePalette(const std::vector<std::uint32_t>& histogram, int maxColors) {
    struct Box {
        int lo[3], hi[3];
        std::uint64_t count;
    };
    auto key = [](int r, int g, int b) { return (r << 10) | (g << 5) | b; };
    auto measure = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        box.count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    std::uint32_t n = histogram[static_cast<std::size_t>(key(r, g, b))];
                    if (!n) continue;
                    box.count += n;
                    int c[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k)
                        lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
                }
        if (box.count)
            for (int k = 0; k < 3; ++k) box.lo[k] = lo[k], box.hi[k] = hi[k];
    };
    std::vector<Box> boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
    measure(boxes[0]);
    while (static_cast<int>(boxes.size()) < maxColors) {
        // Split the most populous box that is more than one cell wide.
        int pick = -1;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            const Box& b = boxes[static_cast<std::size_t>(i)];
            bool splittable = b.lo[0] < b.hi[0] || b.lo[1] < b.hi[1] || b.lo[2] < b.hi[2];
            if (splittable && (pick < 0 || b.count > boxes[static_cast<std::size_t>(pick)].count))
                pick = i;
        }
        if (pick < 0) break;
        Box box = boxes[static_cast<std::size_t>(pick)];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis]) axis = k;
        std::vector<std::uint64_t> slice(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    int c[3] = {r, g, b};
                    slice[static_cast<std::size_t>(c[axis])] +=
                        histogram[static_cast<std::size_t>(key(r, g, b))];
                }
        std::uint64_t seen = 0;
        int cut = box.lo[axis];
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            seen += slice[static_cast<std::size_t>(v)];
            cut = v;
            if (seen * 2 >= box.count) break;
        }
        Box low = box, high = box;
        low.hi[axis] = cut;
        high.lo[axis] = cut + 1;
        measure(low);
        measure(high);
        boxes[static_cast<std::size_t>(pick)] = low;
        if (high.count) boxes.push_back(high);
    }
    std::vector<TColor> palette;
    for (const Box& box : boxes) {
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    std::uint64_t c = histogram[static_cast<std::size_t>(key(r, g, b))];
                    sum[0] += c * static_cast<std::uint64_t>(r * 8 + 4);
                    sum[1] += c * static_cast<std::uint64_t>(g * 8 + 4);
                    sum[2] += c * static_cast<std::uint64_t>(b * 8 + 4);
                    n += c;
                }
        if (n)
            palette.push_back(RGB(static_cast<std::uint8_t>(sum[0] / n),
                                  static_cast<std::uint8_t>(sum[1] / n),
                                  static_cast<std::uint8_t>(sum[2] / n)));
    }
    if (palette.empty()) palette.push_back(clBlack);
    return palette;
}

} // namespace

// The palette for `source` as a picture of at most maxColors colours: its own colours
// when they are few enough, otherwise a median cut of them.
std::vector<TColor> PaletteFor(const BitmapImage& source, const std::array<TColor, 256>& colors,
                               int maxColors) {
    std::vector<TColor> distinct;
    bool few = true;
    std::vector<std::uint32_t> histogram(32768, 0);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            TColor c = source.ColorAt(x, y, colors);
            ++histogram[static_cast<std::size_t>(((GetRValue(c) >> 3) << 10) |
                                                 ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3))];
            if (few && std::find(distinct.begin(), distinct.end(), c) == distinct.end()) {
                if (static_cast<int>(distinct.size()) == maxColors)
                    few = false;
                else
                    distinct.push_back(c);
            }
        }
    return few ? distinct : ChoosePalette(histogram, maxColors);
}
