// The picture is cut into bands of rows that the pool's threads take as they come free. With
// Floyd-Steinberg each pixel's error goes to its right neighbour (7/16) and to the three below
// it (3/16, 5/16, 1/16), so a band depends on the one above; instead of waiting for it, a band
// starts a few rows higher and throws those rows away, by which time the errors coming down are
// close to what a single pass over the picture would bring. (A wavefront, each row waiting for
// the row above, reached only 1.3 to 3 times one thread's speed on eight while the machine was
// busy: a thread that lost its processor held up every row below it.) The bands are fixed by
// the picture's height alone, so that the indexes do not depend on how many threads took part.
//
// Dithering takes the entry nearest to the middle of the colour's cell (NearestColorMap's
// NearNearest) rather than the nearest: the difference goes on with the error, the blurred
// PSNR of scikit-image's photos moved by 0.1 dB, and the exact search, which waits on two
// lookups and tries seven candidates on average for each dithered pixel, took four times as long.
// The nearest colour without dithering is exact. Errors are kept in sixteenths; the rows run
// left to right.
#include "platform/graphics/detail/ReduceColors.h"

#include "platform/graphics/detail/NearestColorMap.h"
#include "platform/graphics/detail/ParallelFor.h"
#include "platform/graphics/detail/SourcePixels.h"

#include <algorithm>
#include <cstdint>

namespace ximage3 {

namespace {

using platform::detail::ParallelFor;
using platform::detail::PoolHelpers;

constexpr int kBandRows = 64;                // rows a band
constexpr int kWarmRows = 4;                 // rows a dithered band starts above itself
constexpr long kPixelsForThreads = 1L << 16; // smaller pictures take one thread

// One row to the nearest colours.
template <int Step>
void NearestRow(const std::uint8_t* bgr, int width, const NearestColorMap& map,
                std::uint8_t* indexes) {
    for (int x = 0; x < width; ++x, bgr += Step)
        indexes[x] = static_cast<std::uint8_t>(map.Nearest(bgr[2], bgr[1], bgr[0]));
}

int Clamp(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// One row with error diffusion: `above` holds the errors sent down to this row, `below` receives
// this row's; both have one pixel of margin either side, and every slot of `below` is written.
// The errors for the row below are summed in registers and each slot stored once, when no later
// pixel adds to it.
template <int Step>
void DitherRow(const std::uint8_t* bgr, int width, const NearestColorMap& map,
               const std::int32_t* above, std::int32_t* below, std::uint8_t* indexes) {
    int carry[3] = {};  // 7/16 of the left neighbour's error, in sixteenths
    int left[3] = {};   // the slot below-left, all but this pixel's 3/16
    int middle[3] = {}; // the slot below, all but this pixel's 5/16 and the next one's 3/16
    for (int x = 0; x < width; ++x, bgr += Step) {
        const std::int32_t* in = above + 3 * (x + 1);
        const int r = Clamp(bgr[2] + ((in[0] + carry[0] + 8) >> 4));
        const int g = Clamp(bgr[1] + ((in[1] + carry[1] + 8) >> 4));
        const int b = Clamp(bgr[0] + ((in[2] + carry[2] + 8) >> 4));
        const int index = map.NearNearest(r, g, b);
        indexes[x] = static_cast<std::uint8_t>(index);
        const int error[3] = {r - map.Red(index), g - map.Green(index), b - map.Blue(index)};
        std::int32_t* out = below + 3 * x; // the slot below-left, now complete
        for (int k = 0; k < 3; ++k) {
            out[k] = left[k] + 3 * error[k];
            left[k] = middle[k] + 5 * error[k];
            middle[k] = error[k];
            carry[k] = 7 * error[k];
        }
    }
    std::int32_t* out = below + 3 * width;
    for (int k = 0; k < 3; ++k) out[k] = left[k], out[3 + k] = middle[k];
}

// Writes a row of indexes into a row of 1- or 4-bit pixels.
void PackRow(const std::uint8_t* indexes, int width, TPixelFormat format, std::uint8_t* out) {
    for (int x = 0; x < width; ++x) SetIndexAt(out, x, format, indexes[x]);
}

class Reduction {
public:
    Reduction(const BitmapImage& source, const std::array<TColor, 256>& colors,
              const std::vector<TColor>& palette, bool dither, BitmapImage& target)
        : source_(source), pixels_(source, colors), target_(target),
          map_(palette.data(), static_cast<int>(palette.size()),
               dither ? NearestColorMap::kNearMiddle : NearestColorMap::kExact),
          dither_(dither), bands_((source.height + kBandRows - 1) / kBandRows) {
        const std::size_t bands = std::size_t(bands_), width = std::size_t(source.width);
        if (dither_) errors_.assign(bands * 2 * ErrorRow(), 0);
        if (source.format < pf24bit) scratch_.resize(bands * width * 4);
        indexes_.resize(bands * width);
    }

    int Bands() const { return bands_; }

    // The rows of band `band`, with storage of its own. Allocates nothing.
    void Run(int band) {
        const int first = band * kBandRows, end = std::min(source_.height, first + kBandRows);
        const std::size_t width = std::size_t(source_.width), slot = std::size_t(band);
        std::uint8_t* scratch = scratch_.data() + slot * width * 4;
        std::uint8_t* thrown = indexes_.data() + slot * width;
        std::int32_t* errors = errors_.data() + slot * 2 * ErrorRow();
        for (int top = dither_ ? std::max(0, first - kWarmRows) : first; top < end; ++top) {
            const int bottomUp = source_.RowFromTop(top);
            const std::uint8_t* bgr = pixels_.Row(bottomUp, scratch);
            std::uint8_t* out = top >= first ? ClearedPadding(bottomUp) : nullptr;
            std::uint8_t* indexes = out && target_.format == pf8bit ? out : thrown;
            if (!dither_) {
                if (pixels_.Step() == 3)
                    NearestRow<3>(bgr, source_.width, map_, indexes);
                else
                    NearestRow<4>(bgr, source_.width, map_, indexes);
            } else {
                const std::int32_t* above = errors + std::size_t(top & 1) * ErrorRow();
                std::int32_t* below = errors + std::size_t(~top & 1) * ErrorRow();
                if (pixels_.Step() == 3)
                    DitherRow<3>(bgr, source_.width, map_, above, below, indexes);
                else
                    DitherRow<4>(bgr, source_.width, map_, above, below, indexes);
            }
            if (out && target_.format != pf8bit)
                PackRow(indexes, source_.width, target_.format, out);
        }
    }

private:
    // The target's row with its bytes past the pixels cleared (all of it below 8 bits, where the
    // pixels are set bit by bit): the target's memory comes unfilled.
    std::uint8_t* ClearedPadding(int bottomUp) {
        std::uint8_t* row = target_.Row(bottomUp);
        const std::size_t used = target_.format == pf8bit ? std::size_t(source_.width) : 0;
        std::fill(row + used, row + target_.stride, std::uint8_t{0});
        return row;
    }

    std::size_t ErrorRow() const { return std::size_t(source_.width + 2) * 3; }

    const BitmapImage& source_;
    const SourcePixels pixels_;
    BitmapImage& target_;
    const NearestColorMap map_;
    const bool dither_;
    const int bands_;
    std::vector<std::int32_t> errors_;  // two rows a band, (width + 2) * 3 each
    std::vector<std::uint8_t> scratch_; // a row a band, 4 bytes a pixel (expanded source)
    std::vector<std::uint8_t> indexes_; // a row a band
};

} // namespace

void ReduceColors(const BitmapImage& source, const std::array<TColor, 256>& colors,
                  const std::vector<TColor>& palette, TDitherMode dither, BitmapImage& target,
                  int threads, const std::function<void(int percentDone)>& progress) {
    const long pixelCount = long(source.width) * source.height;
    int helpers = pixelCount < kPixelsForThreads ? 0 : PoolHelpers();
    if (threads > 0) helpers = std::min(helpers, threads - 1);
    Reduction job(source, colors, palette, dither == dmFloydSteinberg, target);

    // Without progress to tell, one run of the pool; with it, runs of a band a thread, the
    // progress told between them on this thread, outside the pool: a handler may use the pool
    // itself (to turn and show the picture, say), and an exception from it has no pool to cross.
    const int chunk = progress ? helpers + 1 : job.Bands();
    for (int first = 0; first < job.Bands(); first += chunk) {
        const int count = std::min(chunk, job.Bands() - first);
        auto band = [&job, first](int i) { job.Run(first + i); };
        ParallelFor(count, helpers, band);
        if (progress) progress(int(100L * (first + count) / job.Bands()));
    }
}

} // namespace ximage3
