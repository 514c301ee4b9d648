// The colour quantiser: the palette a picture of many colours is reduced to, and the
// nearest entry of a palette for a colour.
//
// A picture of more colours than the palette holds is counted into a histogram of 5 bits a
// channel that keeps, for each cell, the pixels' count, their sums and the sum of their squares.
// Wu's quantiser (Graphics Gems II) splits the colour cube into boxes, each time cutting the box
// of the largest variance where the cut lowers the summed variance most; the moments' running
// sums make each trial cut a few lookups. Its box means then seed Lloyd's k-means over the
// occupied cells (each cell its pixels' mean, weighted by their count), which moves the colours
// to where the pixels are rather than to the boxes' means. That pays for the nearest colour
// (0.1 to 0.3 dB of PSNR after a 3 x 3 blur on scikit-image's photos) but not under dithering,
// which was as good or a little better with the boxes' means (perhaps as they reach further
// out, so that the error has colours on both sides to spread between).
#include "platform/graphics/detail/ColorQuantizer.h"

#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/ParallelFor.h"
#include "platform/graphics/detail/SourcePixels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace ximage3 {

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

using platform::detail::ParallelFor;
using platform::detail::PoolHelpers;

constexpr int kLevels = 32;                         // histogram cells a channel
constexpr int kCells = kLevels * kLevels * kLevels; // 5-5-5

struct Cell {
    std::uint64_t count = 0, r = 0, g = 0, b = 0, squares = 0;
};

int CellOf(int r, int g, int b) {
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// The picture's own colours in the order first met, bottom row first, or nothing when it has
// more than maxColors.
std::vector<TColor> DistinctColors(const BitmapImage& source, const SourcePixels& pixels,
                                   int maxColors) {
    // Open addressing over 1024 slots keeps the search short for up to 257 colours.
    constexpr std::uint32_t kSlots = 1024, kFree = 0xFFFFFFFFu;
    std::vector<std::uint32_t> slots(kSlots, kFree);
    std::vector<TColor> distinct;
    std::vector<std::uint8_t> scratch(std::size_t(source.width) * 4);
    const int step = pixels.Step();
    std::uint32_t last = kFree;
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* p = pixels.Row(y, scratch.data());
        for (int x = 0; x < source.width; ++x, p += step) {
            std::uint32_t c = std::uint32_t(RGB(p[2], p[1], p[0]));
            if (c == last) continue;
            last = c;
            std::uint32_t slot = (c * 2654435761u) >> 22;
            while (slots[slot] != kFree && slots[slot] != c) slot = (slot + 1) & (kSlots - 1);
            if (slots[slot] == c) continue;
            if (static_cast<int>(distinct.size()) == maxColors) return {};
            slots[slot] = c;
            distinct.push_back(static_cast<TColor>(c));
        }
    }
    return distinct;
}

// About this many pixels are counted: larger pictures on every second, third ... row. Two
// million pixels place the boxes as well as all twelve million of a photo, in a sixth of the time.
constexpr long kPixelsCounted = 1L << 21;

// The 5-5-5 histogram with moments, counted in bands on the pool and summed in band order.
std::vector<Cell> Histogram(const BitmapImage& source, const SourcePixels& pixels) {
    const long pixelCount = long(source.width) * source.height;
    const int rowStep = int(std::max(1L, pixelCount / kPixelsCounted));
    const int bands = std::min(source.height, PoolHelpers() + 1);
    std::vector<std::vector<Cell>> partial(static_cast<std::size_t>(bands));
    auto count = [&](int band) {
        std::vector<Cell>& cells = partial[static_cast<std::size_t>(band)];
        cells.assign(kCells, Cell{});
        std::vector<std::uint8_t> scratch(std::size_t(source.width) * 4);
        const int step = pixels.Step();
        for (int y = source.height * band / bands; y < source.height * (band + 1) / bands; ++y) {
            if (y % rowStep) continue;
            const std::uint8_t* p = pixels.Row(y, scratch.data());
            for (int x = 0; x < source.width; ++x, p += step) {
                const int r = p[2], g = p[1], b = p[0];
                Cell& cell = cells[static_cast<std::size_t>(CellOf(r, g, b))];
                ++cell.count;
                cell.r += std::uint64_t(r), cell.g += std::uint64_t(g), cell.b += std::uint64_t(b);
                cell.squares += std::uint64_t(r * r + g * g + b * b);
            }
        }
    };
    ParallelFor(bands, bands - 1, count);
    std::vector<Cell> cells = std::move(partial[0]);
    for (std::size_t band = 1; band < partial.size(); ++band)
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = partial[band][i];
            cells[i].count += c.count, cells[i].r += c.r, cells[i].g += c.g, cells[i].b += c.b;
            cells[i].squares += c.squares;
        }
    return cells;
}

// Wu's quantiser over the histogram: boxes of the moments' grid (one cell of margin below, so
// that a box's sums are eight lookups), cut until there are maxColors or none can be cut.
class WuQuantizer {
public:
    explicit WuQuantizer(const std::vector<Cell>& cells) : m_(std::size_t(kSide) * kSide * kSide) {
        for (int r = 0; r < kLevels; ++r)
            for (int g = 0; g < kLevels; ++g)
                for (int b = 0; b < kLevels; ++b) {
                    const Cell& c = cells[static_cast<std::size_t>((r << 10) | (g << 5) | b)];
                    Moment& m = At(r + 1, g + 1, b + 1);
                    m = {double(c.count), double(c.r), double(c.g), double(c.b), double(c.squares)};
                }
        // Running sums along each axis in turn: m_ then holds the moments of the box from the
        // origin to each cell.
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) At(r, g, b) += At(r, g, b - 1);
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) At(r, g, b) += At(r, g - 1, b);
        for (int r = 1; r < kSide; ++r)
            for (int g = 1; g < kSide; ++g)
                for (int b = 1; b < kSide; ++b) At(r, g, b) += At(r - 1, g, b);
    }

    std::vector<std::array<double, 3>> Palette(int maxColors) const {
        std::vector<Box> boxes{Box{{0, 0, 0}, {kLevels, kLevels, kLevels}}};
        std::vector<double> variance{Variance(boxes[0])};
        while (static_cast<int>(boxes.size()) < maxColors) {
            auto widest = std::max_element(variance.begin(), variance.end());
            if (*widest <= 0) break;
            const std::size_t pick = std::size_t(widest - variance.begin());
            Box upper;
            if (!Cut(boxes[pick], upper)) {
                variance[pick] = 0;
                continue;
            }
            boxes.push_back(upper);
            variance[pick] = Variance(boxes[pick]);
            variance.push_back(Variance(upper));
        }
        std::vector<std::array<double, 3>> palette;
        for (const Box& box : boxes) {
            Moment m = Sum(box);
            if (m.w > 0) palette.push_back({m.r / m.w, m.g / m.w, m.b / m.w});
        }
        return palette;
    }

private:
    static constexpr int kSide = kLevels + 1;
    struct Moment {
        double w = 0, r = 0, g = 0, b = 0, squares = 0;
        Moment& operator+=(const Moment& o) {
            w += o.w, r += o.r, g += o.g, b += o.b, squares += o.squares;
            return *this;
        }
        Moment operator-(const Moment& o) const {
            return {w - o.w, r - o.r, g - o.g, b - o.b, squares - o.squares};
        }
        Moment operator+(const Moment& o) const {
            return {w + o.w, r + o.r, g + o.g, b + o.b, squares + o.squares};
        }
        double Spread() const { return w > 0 ? (r * r + g * g + b * b) / w : 0; }
    };
    // Cells lo (excluded) .. hi (included) on each axis of the moments' grid.
    struct Box {
        int lo[3], hi[3];
    };

    Moment& At(int r, int g, int b) { return m_[std::size_t((r * kSide + g) * kSide + b)]; }
    const Moment& At(int r, int g, int b) const {
        return m_[std::size_t((r * kSide + g) * kSide + b)];
    }

    Moment Sum(const Box& x) const {
        return At(x.hi[0], x.hi[1], x.hi[2]) - At(x.hi[0], x.hi[1], x.lo[2]) -
               At(x.hi[0], x.lo[1], x.hi[2]) + At(x.hi[0], x.lo[1], x.lo[2]) -
               At(x.lo[0], x.hi[1], x.hi[2]) + At(x.lo[0], x.hi[1], x.lo[2]) +
               At(x.lo[0], x.lo[1], x.hi[2]) - At(x.lo[0], x.lo[1], x.lo[2]);
    }

    // Summed squared distance of the box's pixels to their mean; 0 for a box of one cell.
    double Variance(const Box& x) const {
        if (x.hi[0] - x.lo[0] == 1 && x.hi[1] - x.lo[1] == 1 && x.hi[2] - x.lo[2] == 1) return 0;
        Moment m = Sum(x);
        return m.squares - m.Spread();
    }

    // Cuts `box` where the two halves' variance sum is least (the halves' spread is largest):
    // box keeps the lower half, `upper` gets the rest. False when no cut leaves pixels on both
    // sides.
    bool Cut(Box& box, Box& upper) const {
        const Moment whole = Sum(box);
        double best = whole.Spread();
        int bestAxis = -1, bestCut = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (int cut = box.lo[axis] + 1; cut < box.hi[axis]; ++cut) {
                Box lower = box;
                lower.hi[axis] = cut;
                const Moment low = Sum(lower);
                const Moment high = whole - low;
                if (low.w <= 0 || high.w <= 0) continue;
                const double spread = low.Spread() + high.Spread();
                if (spread > best) best = spread, bestAxis = axis, bestCut = cut;
            }
        if (bestAxis < 0) return false;
        upper = box;
        upper.lo[bestAxis] = bestCut;
        box.hi[bestAxis] = bestCut;
        return true;
    }

    std::vector<Moment> m_;
};

std::uint8_t Channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A palette entry as NearestSorted looks for it: its channels, their sum and its index.
template <class T>
struct SortedEntry {
    T r, g, b, sum;
    int index;
};

// Entries sorted by the sum of their channels, then by index.
template <class T>
void SortEntries(std::vector<SortedEntry<T>>& entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.sum < b.sum || (a.sum == b.sum && a.index < b.index);
    });
}

// Whether an entry whose channels' sum differs from a colour's by `d` is farther from it than
// `best` (squared): a colour's distance is at least its sum's difference over the square root of
// 3. The means' sums carry rounding, which the margin is far above.
bool Beyond(int d, int best) {
    return d * d > 3 * best;
}
bool Beyond(double d, double best) {
    return d * d > 3 * best + 1e-6 * (1 + best);
}

// The nearest of `entries` (SortEntries' order) to the colour r, g, b, whose sum's place among
// theirs is `start` (the first entry of as large a sum or more), starting from `guess`: the
// search goes out from the colour's sum both ways and stops on each side where the sums'
// difference alone puts an entry beyond the nearest found. Along the grey axis a photo's palette
// spreads most, so few entries are tried. The least index wins ties, as a search of every entry
// in index order would have it: the result does not depend on the guess.
template <class T>
std::size_t NearestSorted(const std::vector<SortedEntry<T>>& entries, T r, T g, T b,
                          std::size_t start, std::size_t guess) {
    auto distance = [r, g, b](const SortedEntry<T>& e) {
        const T dr = e.r - r, dg = e.g - g, db = e.b - b;
        return dr * dr + dg * dg + db * db;
    };
    std::size_t best = guess;
    T bestDistance = distance(entries[guess]);
    auto tryEntry = [&](std::size_t i) {
        const T d = distance(entries[i]);
        if (d < bestDistance || (d == bestDistance && entries[i].index < entries[best].index))
            best = i, bestDistance = d;
    };
    const T sum = r + g + b;
    for (std::size_t i = start; i < entries.size(); ++i) {
        if (Beyond(entries[i].sum - sum, bestDistance)) break;
        tryEntry(i);
    }
    for (std::size_t i = start; i-- > 0;) {
        if (Beyond(sum - entries[i].sum, bestDistance)) break;
        tryEntry(i);
    }
    return best;
}

// Lloyd's k-means over the occupied cells, each standing for its pixels at their mean: every
// pass gives each cell to its nearest colour and moves each colour to the mean of its pixels.
// Cells are assigned on the pool (NearestSorted, from the cell's colour of the pass before, the
// same as a search of every colour); the sums are made in cell order, so that the result does not
// depend on the threads.
void Refine(const std::vector<Cell>& cells, std::vector<std::array<double, 3>>& palette) {
    constexpr int kPasses = 8;
    struct Point {
        double r, g, b;
        std::uint32_t cell;
    };
    std::vector<Point> points;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (const Cell& c = cells[i]; c.count) {
            const double n = double(c.count);
            points.push_back({double(c.r) / n, double(c.g) / n, double(c.b) / n, std::uint32_t(i)});
        }
    std::vector<std::uint16_t> owner(points.size(), 0);
    const int k = static_cast<int>(palette.size());
    std::vector<SortedEntry<double>> entries(std::size_t(k), SortedEntry<double>{});
    std::vector<std::size_t> where(palette.size()); // palette index to entries' index
    constexpr int kChunk = 1024;
    const int chunks = static_cast<int>((points.size() + kChunk - 1) / kChunk);
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int j = 0; j < k; ++j) {
            const auto& c = palette[std::size_t(j)];
            entries[std::size_t(j)] = {c[0], c[1], c[2], c[0] + c[1] + c[2], j};
        }
        SortEntries(entries);
        for (int i = 0; i < k; ++i)
            where[std::size_t(entries[std::size_t(i)].index)] = std::size_t(i);
        std::atomic<bool> moved{false};
        auto assign = [&](int chunk) {
            const std::size_t end = std::min(points.size(), std::size_t(chunk + 1) * kChunk);
            bool changed = false;
            for (std::size_t i = std::size_t(chunk) * kChunk; i < end; ++i) {
                const Point& p = points[i];
                const double sum = p.r + p.g + p.b;
                const std::size_t start = std::size_t(
                    std::lower_bound(entries.begin(), entries.end(), sum,
                                     [](const auto& e, double s) { return e.sum < s; }) -
                    entries.begin());
                const int best =
                    entries[NearestSorted(entries, p.r, p.g, p.b, start, where[owner[i]])].index;
                if (owner[i] != best || pass == 0) changed = true;
                owner[i] = static_cast<std::uint16_t>(best);
            }
            if (changed) moved.store(true, std::memory_order_relaxed);
        };
        ParallelFor(chunks, PoolHelpers(), assign);
        if (!moved.load()) break;
        std::vector<std::array<double, 4>> sums(std::size_t(k), {0, 0, 0, 0});
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Cell& c = cells[points[i].cell];
            auto& s = sums[owner[i]];
            s[0] += double(c.r), s[1] += double(c.g), s[2] += double(c.b), s[3] += double(c.count);
        }
        for (int j = 0; j < k; ++j)
            if (const auto& s = sums[std::size_t(j)]; s[3] > 0)
                palette[std::size_t(j)] = {s[0] / s[3], s[1] / s[3], s[2] / s[3]};
    }
}

// About this many of the picture's pixels, evenly spaced, are the sample that the colours are
// moved on at last, and this many times.
constexpr long kPixelsSampled = 1L << 16;
constexpr int kSamplePasses = 8;

// Sorts colours of 24 bits in two counting passes of 12 bits each: a few times quicker than
// std::sort for the sample's 65,536.
void SortColors(std::vector<std::uint32_t>& colors) {
    std::vector<std::uint32_t> other(colors.size());
    for (int shift = 0; shift < 24; shift += 12) {
        std::vector<std::size_t> starts((1u << 12) + 1, 0);
        for (const std::uint32_t c : colors) ++starts[((c >> shift) & 0xFFF) + 1];
        for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
        for (const std::uint32_t c : colors) other[starts[(c >> shift) & 0xFFF]++] = c;
        colors.swap(other);
    }
}

// Lloyd's passes over a sample of the picture's own pixels at their exact colours, after those
// over the cells: a cell's mean stands for up to 512 colours, whose nearest entries can differ
// from the mean's. Each pass finds every pixel's nearest colour on the pool (NearestSorted,
// from its colour of the pass before), until no pixel changes colour; the sums are of integers, so
// that the result does not depend on the threads.
void RefineOnPixels(const BitmapImage& source, const SourcePixels& pixels,
                    std::vector<std::array<double, 3>>& palette) {
    const long pixelCount = long(source.width) * source.height;
    const long stride = std::max(1L, pixelCount / kPixelsSampled);
    std::vector<std::uint32_t> picked; // red, green, blue from the high byte down
    std::vector<std::uint8_t> scratch(std::size_t(source.width) * 4);
    const int step = pixels.Step();
    for (long next = 0; next < pixelCount;) {
        const int y = int(next / source.width);
        const long rowStart = long(y) * source.width, rowEnd = rowStart + source.width;
        const std::uint8_t* p = pixels.Row(y, scratch.data());
        for (; next < rowEnd; next += stride) {
            const std::uint8_t* q = p + (next - rowStart) * step;
            picked.push_back(std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0]);
        }
    }
    // Each colour once, with its count: the sums are of integers, in any order the same, and a
    // colour's nearest is the same for all its pixels. A photo's sample has some 1.3 to 3 times
    // fewer colours than pixels, and sorted, neighbours in it mostly try the same entries.
    SortColors(picked);
    std::vector<std::array<int, 3>> sample;
    std::vector<std::int64_t> weight;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (i > 0 && picked[i] == picked[i - 1]) {
            ++weight.back();
            continue;
        }
        const std::uint32_t c = picked[i];
        sample.push_back({int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)});
        weight.push_back(1);
    }
    const std::size_t k = palette.size();
    std::vector<std::uint8_t> owner(sample.size(), 0); // an index into palette
    std::vector<SortedEntry<int>> entries(k);
    std::vector<std::size_t> where(k);              // palette index to entries' index
    std::array<std::size_t, 3 * 255 + 2> firstAt{}; // the first entry of each sum or more
    constexpr int kChunk = 4096;
    const int chunks = static_cast<int>((sample.size() + kChunk - 1) / kChunk);
    for (int pass = 0; pass < kSamplePasses; ++pass) {
        for (std::size_t j = 0; j < k; ++j) {
            const int r = Channel(palette[j][0]), g = Channel(palette[j][1]),
                      b = Channel(palette[j][2]);
            entries[j] = {r, g, b, r + g + b, int(j)};
        }
        SortEntries(entries);
        for (std::size_t i = 0; i < k; ++i) where[std::size_t(entries[i].index)] = i;
        for (std::size_t sum = 0, i = 0; sum < firstAt.size(); ++sum) {
            while (i < k && std::size_t(entries[i].sum) < sum) ++i;
            firstAt[sum] = i;
        }
        std::atomic<bool> moved{false};
        auto assign = [&](int chunk) {
            const std::size_t end = std::min(sample.size(), std::size_t(chunk + 1) * kChunk);
            bool changed = false;
            for (std::size_t i = std::size_t(chunk) * kChunk; i < end; ++i) {
                const auto& p = sample[i];
                const auto nearest =
                    std::uint8_t(entries[NearestSorted(entries, p[0], p[1], p[2],
                                                       firstAt[std::size_t(p[0] + p[1] + p[2])],
                                                       where[owner[i]])]
                                     .index);
                changed = changed || nearest != owner[i];
                owner[i] = nearest;
            }
            if (changed) moved.store(true, std::memory_order_relaxed);
        };
        ParallelFor(chunks, PoolHelpers(), assign);
        if (pass > 0 && !moved.load()) break;
        std::vector<std::array<std::int64_t, 4>> totals(k, {0, 0, 0, 0});
        for (std::size_t i = 0; i < sample.size(); ++i) {
            auto& s = totals[owner[i]];
            const std::int64_t n = weight[i];
            s[0] += n * sample[i][0], s[1] += n * sample[i][1], s[2] += n * sample[i][2];
            s[3] += n;
        }
        for (std::size_t j = 0; j < k; ++j)
            if (const auto& s = totals[j]; s[3] > 0) {
                const double n = double(s[3]);
                palette[j] = {double(s[0]) / n, double(s[1]) / n, double(s[2]) / n};
            }
    }
}

} // namespace

ChosenPalette PaletteFor(const BitmapImage& source, const std::array<TColor, 256>& colors,
                         int maxColors) {
    const SourcePixels pixels(source, colors);
    ChosenPalette chosen;
    chosen.colors = DistinctColors(source, pixels, maxColors);
    if (!chosen.colors.empty()) {
        chosen.exact = true;
        return chosen;
    }
    const std::vector<Cell> cells = Histogram(source, pixels);
    std::vector<std::array<double, 3>> palette = WuQuantizer(cells).Palette(maxColors);
    if (!palette.empty()) { // the passes need a colour to give each point
        Refine(cells, palette);
        RefineOnPixels(source, pixels, palette);
    }
    for (const auto& c : palette)
        chosen.colors.push_back(RGB(Channel(c[0]), Channel(c[1]), Channel(c[2])));
    if (chosen.colors.empty()) chosen.colors.push_back(clBlack);
    return chosen;
}

} // namespace ximage3
