#include "platform/graphics/detail/AverageStretch.h"

#include "platform/graphics/detail/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ximage3 {

namespace {

// Red, green and blue side by side in one word, 21 bits each: a column of up to kPackedRows
// pixels sums without one channel running into the next.
constexpr int kShift = 21;
constexpr std::uint64_t kMask = (std::uint64_t{1} << kShift) - 1;
constexpr int kPackedRows = int(kMask / 255);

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
    }

    long long SourcePixels() const {
        const Span top = Covered(clip_.Top - rect_.Top, rect_.Height(), from_.Height());
        const Span bottom = Covered(clip_.Bottom - 1 - rect_.Top, rect_.Height(), from_.Height());
        return (long long)(bottom.last - top.first) * (last_ - first_);
    }

    // Target rows [top, bottom) of the clip.
    void Rows(int top, int bottom) const {
        const std::size_t width = std::size_t(last_ - first_);
        std::vector<std::uint64_t> packed(width);
        std::vector<std::uint32_t> sums(3 * width);
        const int bytes = target_.format == pf32bit ? 4 : 3;
        for (int y = top; y < bottom; ++y) {
            const Span rows = Covered(y - rect_.Top, rect_.Height(), from_.Height());
            std::fill(sums.begin(), sums.end(), 0u);
            for (int r = rows.first + from_.Top; r < rows.last + from_.Top; r += kPackedRows) {
                std::fill(packed.begin(), packed.end(), 0u);
                const int end = std::min(rows.last + from_.Top, r + kPackedRows);
                for (int sy = r; sy < end; ++sy)
                    AddRow(source_.Row(source_.RowFromTop(sy)), packed);
                for (std::size_t i = 0; i < width; ++i) {
                    sums[3 * i] += std::uint32_t(packed[i] & kMask);
                    sums[3 * i + 1] += std::uint32_t(packed[i] >> kShift & kMask);
                    sums[3 * i + 2] += std::uint32_t(packed[i] >> (2 * kShift));
                }
            }
            const std::uint64_t height = std::uint64_t(rows.last - rows.first);
            std::uint8_t* out =
                target_.Row(target_.RowFromTop(y)) + std::size_t(clip_.Left) * bytes;
            for (const Span& c : columns_) {
                std::uint64_t red = 0, green = 0, blue = 0;
                for (int sx = c.first; sx < c.last; ++sx) {
                    const std::size_t i = 3 * std::size_t(sx - first_);
                    red += sums[i], green += sums[i + 1], blue += sums[i + 2];
                }
                const std::uint64_t count = height * std::uint64_t(c.last - c.first);
                out[0] = std::uint8_t((blue + count / 2) / count);
                out[1] = std::uint8_t((green + count / 2) / count);
                out[2] = std::uint8_t((red + count / 2) / count);
                if (bytes == 4) out[3] = 0xFF;
                out += bytes;
            }
        }
    }

private:
    // Adds the pixels first_ .. last_ of one source row to the column sums.
    void AddRow(const std::uint8_t* row, std::vector<std::uint64_t>& packed) const {
        std::uint64_t* to = packed.data();
        const int n = last_ - first_;
        switch (source_.format) {
        case pf8bit: {
            const std::uint8_t* in = row + first_;
            for (int i = 0; i < n; ++i) to[i] += table_[in[i]];
            break;
        }
        case pf24bit:
        case pf32bit: {
            const int step = source_.format == pf32bit ? 4 : 3;
            const std::uint8_t* in = row + std::size_t(first_) * step;
            for (int i = 0; i < n; ++i, in += step) to[i] += Packed(in[2], in[1], in[0]);
            break;
        }
        default:
            for (int i = 0; i < n; ++i) to[i] += table_[IndexAt(row, first_ + i, source_.format)];
        }
    }

    const BitmapImage& source_;
    const TRect from_, rect_, clip_;
    const BitmapImage& target_;
    std::uint64_t table_[256];
    std::vector<Span> columns_;
    int first_ = 0, last_ = 0;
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
    // Several bands a thread, so that one slow thread holds up little.
    const int rows = clip.Height();
    const int bands = std::min(rows, 4 * (helpers + 1));
    auto band = [&](int i) {
        stretch.Rows(clip.Top + int((long long)rows * i / bands),
                     clip.Top + int((long long)rows * (i + 1) / bands));
    };
    platform::detail::ParallelFor(bands, helpers, band);
}

} // namespace ximage3
