#include "platform/graphics/detail/AverageStretch.h"

#include "platform/graphics/detail/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ximage3 {

namespace {

// Red, green and blue side by side in one word, 21 bits each: up to kPackedPixels pixels sum
// without one channel running into the next.
constexpr int kShift = 21;
constexpr std::uint64_t kMask = (std::uint64_t{1} << kShift) - 1;
constexpr int kPackedPixels = int(kMask / 255);

constexpr std::uint64_t Packed(std::uint64_t red, std::uint64_t green, std::uint64_t blue) {
    return red | green << kShift | blue << (2 * kShift);
}

// The source pixels that target pixel d of m covers, of n, as [first, last).
struct Span {
    int first, last;
};
Span Covered(long long d, long long m, long long n) {
    if (m < n) return {int(d * n / m), int((d + 1) * n / m)};
    const int centre = int((2 * d + 1) * n / (2 * m));
    return {centre, centre + 1};
}

// Below this many source pixels a draw stays on the calling thread.
constexpr long long kParallelPixels = 1 << 18;

class Stretch {
public:
    Stretch(const BitmapImage& source, const TRect& from, const TRect& rect, const TRect& clip,
            const BitmapImage& target)
        : source_(source), from_(from), rect_(rect), clip_(clip), target_(target) {
        const auto colors = source.Colors();
        for (int i = 0; i < 256; ++i)
            table_[i] = Packed(GetRValue(colors[std::size_t(i)]), GetGValue(colors[std::size_t(i)]),
                               GetBValue(colors[std::size_t(i)]));
        for (int x = clip.Left; x < clip.Right; ++x) {
            const Span s = Covered(x - rect.Left, rect.Width(), from.Width());
            columns_.push_back({s.first + from.Left, s.last + from.Left});
        }
        // Boxes are adjacent or the same: the first and last bound them all.
        first_ = columns_.front().first;
        last_ = columns_.back().last;
        for (const Span& c : columns_) widest_ = std::max(widest_, c.last - c.first);
    }

    long long SourcePixels() const {
        const Span top = Covered(clip_.Top - rect_.Top, rect_.Height(), from_.Height());
        const Span bottom = Covered(clip_.Bottom - 1 - rect_.Top, rect_.Height(), from_.Height());
        return (long long)(bottom.last - top.first) * (last_ - first_);
    }

    // Target rows [top, bottom) of the clip. Each source row under a target row is summed
    // across each target column's box, one table look-up and one add a source pixel in a
    // register, into that column's packed sum, unpacked into the column's three sums before it
    // could overflow (for the usual boxes once a target row).
    void Rows(int top, int bottom) const {
        const std::size_t columns = columns_.size();
        std::vector<std::uint64_t> packed(columns), sums(3 * columns);
        std::vector<std::uint64_t> running(std::size_t(last_ - first_) + 1);
        const int bytes = target_.format == pf32bit ? 4 : 3;
        // Source rows a packed sum holds: at least one for boxes up to kPackedPixels wide.
        const int rowsPacked = widest_ <= kPackedPixels ? kPackedPixels / widest_ : 0;
        for (int y = top; y < bottom; ++y) {
            const Span rows = Covered(y - rect_.Top, rect_.Height(), from_.Height());
            std::fill(sums.begin(), sums.end(), 0u);
            std::fill(packed.begin(), packed.end(), 0u);
            int pending = 0;
            for (int sy = rows.first + from_.Top; sy < rows.last + from_.Top; ++sy) {
                const std::uint8_t* row = source_.Row(source_.RowFromTop(sy));
                if (!rowsPacked) {
                    EachPixel(row, [&](auto pixel) { AddWide(sums.data(), pixel); });
                    continue;
                }
                // 8-bit rows four at a time: one running sum for them all.
                if (source_.format == pf8bit && sy + 3 < rows.last + from_.Top &&
                    pending + 4 <= rowsPacked) {
                    const std::uint8_t* r1 = source_.Row(source_.RowFromTop(sy + 1));
                    const std::uint8_t* r2 = source_.Row(source_.RowFromTop(sy + 2));
                    const std::uint8_t* r3 = source_.Row(source_.RowFromTop(sy + 3));
                    AddPacked(packed.data(), running.data(), [&](int x) {
                        return (table_[row[x]] + table_[r1[x]]) + (table_[r2[x]] + table_[r3[x]]);
                    });
                    sy += 3;
                    if ((pending += 4) == rowsPacked) Unpack(packed, sums), pending = 0;
                    continue;
                }
                EachPixel(row,
                          [&](auto pixel) { AddPacked(packed.data(), running.data(), pixel); });
                if (++pending == rowsPacked) Unpack(packed, sums), pending = 0;
            }
            if (pending) Unpack(packed, sums);
            const std::uint64_t height = std::uint64_t(rows.last - rows.first);
            std::uint8_t* out =
                target_.Row(target_.RowFromTop(y)) + std::size_t(clip_.Left) * bytes;
            for (std::size_t c = 0; c < columns; ++c, out += bytes) {
                const std::uint64_t count =
                    height * std::uint64_t(columns_[c].last - columns_[c].first);
                out[0] = std::uint8_t((sums[3 * c + 2] + count / 2) / count);
                out[1] = std::uint8_t((sums[3 * c + 1] + count / 2) / count);
                out[2] = std::uint8_t((sums[3 * c] + count / 2) / count);
                if (bytes == 4) out[3] = 0xFF;
            }
        }
    }

private:
    // Calls add(pixel), pixel(x) giving the packed colour of pixel x of the row in its format.
    template <class Add>
    void EachPixel(const std::uint8_t* row, const Add& add) const {
        switch (source_.format) {
        case pf8bit:
            return add([&](int x) { return table_[row[x]]; });
        case pf24bit:
            return add([&](int x) {
                const std::uint8_t* p = row + 3 * std::size_t(x);
                return Packed(p[2], p[1], p[0]);
            });
        case pf32bit:
            return add([&](int x) {
                const std::uint8_t* p = row + 4 * std::size_t(x);
                return Packed(p[2], p[1], p[0]);
            });
        default:
            return add([&](int x) { return table_[IndexAt(row, x, source_.format)]; });
        }
    }
    // Adds each column's box of one row to its packed sum, as the difference of two running sums
    // along the row: the boxes' varying widths would cost a mispredicted branch each. The running
    // sum's channels run into each other, but a difference of two is exact modulo 2^64, and a box
    // of at most kPackedPixels pixels is below that.
    template <class Pixel>
    void AddPacked(std::uint64_t* packed, std::uint64_t* running, const Pixel& pixel) const {
        std::uint64_t sum = 0;
        running[0] = 0;
        for (int x = first_, i = 1; x < last_; ++x, ++i) running[i] = sum += pixel(x);
        for (const Span& c : columns_)
            *packed++ += running[c.last - first_] - running[c.first - first_];
    }
    // For boxes wider than a packed sum holds: each column's box unpacked in pieces.
    template <class Pixel>
    void AddWide(std::uint64_t* sums, const Pixel& pixel) const {
        for (const Span& c : columns_) {
            for (int x = c.first; x < c.last;) {
                const int end = std::min(c.last, x + kPackedPixels);
                std::uint64_t sum = 0;
                for (; x < end; ++x) sum += pixel(x);
                Add(sum, sums);
            }
            sums += 3;
        }
    }
    static void Add(std::uint64_t packed, std::uint64_t* sums) {
        sums[0] += packed & kMask;
        sums[1] += packed >> kShift & kMask;
        sums[2] += packed >> (2 * kShift);
    }
    static void Unpack(std::vector<std::uint64_t>& packed, std::vector<std::uint64_t>& sums) {
        for (std::size_t c = 0; c < packed.size(); ++c)
            Add(std::exchange(packed[c], 0), &sums[3 * c]);
    }

    const BitmapImage& source_;
    const TRect from_, rect_, clip_;
    const BitmapImage& target_;
    std::uint64_t table_[256];
    std::vector<Span> columns_;
    int first_ = 0, last_ = 0;
    int widest_ = 1; // the most source columns a target column covers
};

} // namespace

void AverageStretch(const BitmapImage& source, const TRect& from, const TRect& rect,
                    const TRect& clip, const BitmapImage& target) {
    if (clip.Width() <= 0 || clip.Height() <= 0) return;
    // Indexes kept from a deferred draw are expanded here, before the threads read the rows.
    source.Pixels();
    target.Pixels();
    const Stretch stretch(source, from, rect, clip, target);
    const int helpers =
        stretch.SourcePixels() < kParallelPixels ? 0 : platform::detail::PoolHelpers();
    // Many bands a thread, so that a thread the system holds up holds up little (on a busy
    // machine 16 a thread drew a 7000 x 7000 area at Fit a little sooner than 4).
    const int rows = clip.Height();
    const int bands = std::min(rows, 16 * (helpers + 1));
    auto band = [&](int i) {
        stretch.Rows(clip.Top + int((long long)rows * i / bands),
                     clip.Top + int((long long)rows * (i + 1) / bands));
    };
    platform::detail::ParallelFor(bands, helpers, band);
}

} // namespace ximage3
