// The picture is cut into bands of rows that the pool's threads take in order as they come free.
// Without dithering the bands are independent. With error diffusion each pixel's error goes to
// its right neighbour (7/16) and to the three below it (3/16, 5/16, 1/16), so a band depends on
// the one above: a band goes across its rows in strips of columns, each row's strip one pixel
// left of the row above's (the pixel a row needs from the one above is then always done), and
// waits before each strip until the band above has done the strip after it. The indexes are
// those of a single pass over the picture, on any number of threads, and the bands meet without
// seams. (Bands that started a few rows higher, each on its own, left the texture changing at
// each band's first row; PATHS.md beside this file tells that and the other paths measured.)
//
// The nearest colour is exact, with and without dithering; errors are kept in 4096ths of a
// level; the rows run left to right.
#include "platform/graphics/detail/ReduceColors.h"

#include "platform/graphics/detail/NearestColorMap.h"
#include "platform/graphics/detail/ParallelFor.h"
#include "platform/graphics/detail/SourcePixels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ximage3 {

namespace {

using platform::detail::ParallelFor;
using platform::detail::PoolHelpers;

constexpr int kBandRows = 64;                // rows a band
constexpr int kStripColumns = 64;            // a dithered band's strips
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

// How much of each pixel's error goes on to its neighbours (in Floyd-Steinberg's shares of it),
// in 256ths; the rest is dropped. With 256 colours a photo's errors are a few levels, and seven
// sixteenths of them keep its gradients from banding while leaving little of the grain that full
// diffusion scatters over flat skies and skin. Where the error is large and the picture smooth
// around the pixel (a wide gradient between distant palette colours) the share rises to the
// whole: there a damped error would leave bands. With 16 or 2 colours every error is large: the
// whole is always carried on. PATHS.md beside this file has the figures.
constexpr int kWhole = 256, kQuietShare = 112;
constexpr int kLargeFrom = 25, kLargeAt = 200; // squared error, channels summed: ramp 0 .. 1
constexpr int kSmoothTo = 4, kRoughAt = 12;    // level steps around the pixel: ramp 1 .. 0
// An error unit: a channel level in 4096ths (Floyd-Steinberg's sixteenths of the 256ths).
constexpr int kErrorShift = 12;

// The share carried on for each squared error and each roughness, once for all reductions.
struct Shares {
    std::array<int, kLargeAt + 1> large{};  // 0 .. 256
    std::array<int, kRoughAt + 1> smooth{}; // 256 .. 0
    Shares() {
        for (int m = 0; m <= kLargeAt; ++m)
            large[std::size_t(m)] =
                std::clamp((m - kLargeFrom) * 256 / (kLargeAt - kLargeFrom), 0, 256);
        for (int a = 0; a <= kRoughAt; ++a)
            smooth[std::size_t(a)] =
                std::clamp((kRoughAt - a) * 256 / (kRoughAt - kSmoothTo), 0, 256);
    }
    // For a pixel whose error is `squared` where its neighbours differ by `rough`, the least
    // share being `least`.
    int Share(int least, int squared, int rough) const {
        const int full = large[std::size_t(std::min(squared, kLargeAt))] *
                         smooth[std::size_t(std::min(rough, kRoughAt))];
        return least + (((kWhole - least) * full) >> 16);
    }
};
const Shares kShares;

// What a row's error diffusion carries from one of its strips to the next.
struct RowCarry {
    int carry[3] = {};  // 7/16 of the left neighbour's error
    int left[3] = {};   // the slot below-left, all but this pixel's 3/16
    int middle[3] = {}; // the slot below, all but this pixel's 5/16 and the next one's 3/16
};

// Pixels lo .. hi - 1 of a row with error diffusion: `above` holds the errors sent down to this
// row, `below` receives this row's; both have one pixel of margin either side, and by the row's
// end every slot of `below` is written. `bgr` and `up` are the source row and the one above it
// (the row itself for the top one). The errors for the row below are summed in registers and
// each slot stored once, when no later pixel adds to it: slot x + 1 (pixel x's) after pixel
// x + 1.
template <int Step>
void DitherSpan(const std::uint8_t* bgr, const std::uint8_t* up, int lo, int hi, int width,
                const NearestColorMap& map, int least, const std::int32_t* above,
                std::int32_t* below, std::uint8_t* indexes, RowCarry& row) {
    constexpr int kHalf = 1 << (kErrorShift - 1);
    bgr += Step * lo, up += Step * lo;
    for (int x = lo; x < hi; ++x, bgr += Step, up += Step) {
        const std::int32_t* in = above + 3 * (x + 1);
        const int r = Clamp(bgr[2] + ((in[0] + row.carry[0] + kHalf) >> kErrorShift));
        const int g = Clamp(bgr[1] + ((in[1] + row.carry[1] + kHalf) >> kErrorShift));
        const int b = Clamp(bgr[0] + ((in[2] + row.carry[2] + kHalf) >> kErrorShift));
        const int index = map.Nearest(r, g, b);
        indexes[x] = static_cast<std::uint8_t>(index);
        const int er = r - map.Red(index), eg = g - map.Green(index), eb = b - map.Blue(index);
        int share = kWhole;
        if (const int squared = er * er + eg * eg + eb * eb; squared <= kLargeFrom) {
            share = least; // the common case in a photo: no roughness to weigh
        } else if (least < kWhole) {
            const std::uint8_t* before = x > 0 ? bgr - Step : bgr;
            const std::uint8_t* after = x + 1 < width ? bgr + Step : bgr;
            int rough = 0;
            for (int k = 0; k < 3; ++k)
                rough += std::abs(after[k] - before[k]) + std::abs(bgr[k] - up[k]);
            share = kShares.Share(least, squared, rough);
        }
        const int error[3] = {share * er, share * eg, share * eb};
        std::int32_t* out = below + 3 * x; // the slot below-left, now complete
        for (int k = 0; k < 3; ++k) {
            out[k] = row.left[k] + 3 * error[k];
            row.left[k] = row.middle[k] + 5 * error[k];
            row.middle[k] = error[k];
            row.carry[k] = 7 * error[k];
        }
    }
    if (hi == width) {
        std::int32_t* out = below + 3 * width;
        for (int k = 0; k < 3; ++k) out[k] = row.left[k], out[3 + k] = row.middle[k];
    }
}

// Writes a row of indexes into a row of 1- or 4-bit pixels.
void PackRow(const std::uint8_t* indexes, int lo, int hi, TPixelFormat format, std::uint8_t* out) {
    for (int x = lo; x < hi; ++x) SetIndexAt(out, x, format, indexes[x]);
}

// The nearest-colour map's cells for a picture: the more pixels, the finer, as their shorter
// lookups pay for the building of eight times as many cells: below 0.2 megapixels 16 a channel
// (with them a 0.14 megapixel photo took 0.89 of the time of 32's, a 0.24 one 1.08), below four
// megapixels 32, above 64. The answers are the same in any cells.
int MapBits(const BitmapImage& source) {
    constexpr long kFinerFrom = 3L << 16, kFinestFrom = 1L << 22;
    const long pixels = long(source.width) * source.height;
    return pixels < kFinerFrom    ? NearestColorMap::kMostBits - 2
           : pixels < kFinestFrom ? NearestColorMap::kMostBits - 1
                                  : NearestColorMap::kMostBits;
}

class Reduction {
public:
    Reduction(const BitmapImage& source, const std::array<TColor, 256>& colors,
              const std::vector<TColor>& palette, bool dither, BitmapImage& target, int threads)
        : source_(source), pixels_(source, colors), target_(target),
          map_(palette.data(), static_cast<int>(palette.size()), MapBits(source)), dither_(dither),
          least_(target.format == pf8bit ? kQuietShare : kWhole),
          bands_((source.height + kBandRows - 1) / kBandRows),
          strips_((source.width + kBandRows + kStripColumns - 1) / kStripColumns) {
        const std::size_t bands = std::size_t(bands_), width = std::size_t(source.width);
        if (dither_) {
            // A row of none above the first band, then two rows of errors for each of the bands
            // that may be running or still read at once, taken as band % errorSlots_: band b
            // writes its rows while band b + 1 reads b's last, and by the time a thread takes
            // band b + threads + 1, band b + 1 is done (see the source rows below). Every row a
            // band writes is written whole before it is read, so a slot needs no clearing.
            errorSlots_ = std::min(bands_, threads + 1);
            errors_.assign((std::size_t(errorSlots_) * 2 + 1) * ErrorRow(), 0);
            done_ = std::make_unique<std::atomic<int>[]>(bands);
            for (std::size_t i = 0; i < bands; ++i) done_[i].store(0, std::memory_order_relaxed);
        }
        if (source.format < pf24bit && !dither_) scratch_.resize(bands * width * 4);
        // A dithered band expands its rows and the one above into the rows of band % threads: by
        // the time a thread takes band b + threads, band b has done every strip (a band that
        // finishes has waited for all those above it, and no more than `threads` run at once).
        if (source.format < pf24bit && dither_) {
            slots_ = std::min(bands_, threads);
            scratch_.resize(std::size_t(slots_) * (kBandRows + 1) * width * 4);
        }
        indexes_.resize(bands * width);
    }

    int Bands() const { return bands_; }

    // The rows of band `band`, with storage of its own; with dithering, band - 1 must have been
    // started already (on another thread, or finished), on at most `threads` threads at once.
    // Allocates nothing.
    void Run(int band) {
        if (dither_) return RunDithered(band);
        const int first = band * kBandRows, end = std::min(source_.height, first + kBandRows);
        const std::size_t width = std::size_t(source_.width), slot = std::size_t(band);
        std::uint8_t* scratch = scratch_.data() + slot * width * 4;
        std::uint8_t* thrown = indexes_.data() + slot * width;
        for (int top = first; top < end; ++top) {
            const int bottomUp = source_.RowFromTop(top);
            const std::uint8_t* bgr = pixels_.Row(bottomUp, scratch);
            std::uint8_t* out = ClearedPadding(bottomUp);
            std::uint8_t* indexes = target_.format == pf8bit ? out : thrown;
            if (pixels_.Step() == 3)
                NearestRow<3>(bgr, source_.width, map_, indexes);
            else
                NearestRow<4>(bgr, source_.width, map_, indexes);
            if (target_.format != pf8bit) PackRow(indexes, 0, source_.width, target_.format, out);
        }
    }

private:
    void RunDithered(int band) {
        // However this returns, the band below must not wait for it for ever: it is told at last
        // that every strip is done.
        struct Finished {
            std::atomic<int>& done;
            int strips;
            ~Finished() {
                done.store(strips, std::memory_order_release);
                done.notify_all();
            }
        } finished{done_[std::size_t(band)], strips_};
        const int first = band * kBandRows,
                  rows = std::min(source_.height, first + kBandRows) - first;
        const std::size_t width = std::size_t(source_.width);
        // The source rows first - 1 .. first + rows - 1 (the one above for the roughness).
        std::array<const std::uint8_t*, kBandRows + 1> source{};
        std::uint8_t* expanded =
            scratch_.data() + std::size_t(slots_ ? band % slots_ : 0) * (kBandRows + 1) * width * 4;
        for (int i = first > 0 ? 0 : 1; i <= rows; ++i)
            source[std::size_t(i)] = pixels_.Row(source_.RowFromTop(first + i - 1),
                                                 expanded + std::size_t(i) * width * 4);
        if (first == 0) source[0] = source[1];
        std::array<std::uint8_t*, kBandRows> out{};
        for (int i = 0; i < rows; ++i)
            out[std::size_t(i)] = ClearedPadding(source_.RowFromTop(first + i));
        std::uint8_t* thrown = indexes_.data() + std::size_t(band) * width;
        // Row i reads the errors row i - 1 wrote (the band above's last row, for row 0) and
        // writes its own into the band's rows in turn.
        const auto rowsOf = [this](int b) {
            return errors_.data() + (1 + std::size_t(b % errorSlots_) * 2) * ErrorRow();
        };
        std::int32_t* mine = rowsOf(band);
        const std::int32_t* fromAbove = band > 0 ? rowsOf(band - 1) + ErrorRow() : errors_.data();
        std::array<RowCarry, kBandRows> carries{};
        for (int strip = 0; strip < strips_; ++strip) {
            if (band > 0) {
                // The band above's last row done past this strip's end, one pixel more.
                const int wanted = std::min(strips_, strip + 2);
                std::atomic<int>& above = done_[std::size_t(band - 1)];
                for (int seen; (seen = above.load(std::memory_order_acquire)) < wanted;)
                    above.wait(seen, std::memory_order_acquire);
            }
            for (int i = 0; i < rows; ++i) {
                const int lo = std::clamp(strip * kStripColumns - i, 0, source_.width);
                const int hi = strip + 1 == strips_
                                   ? source_.width
                                   : std::clamp((strip + 1) * kStripColumns - i, 0, source_.width);
                if (lo >= hi) continue;
                const std::int32_t* above =
                    i == 0 ? fromAbove : mine + std::size_t((i - 1) & 1) * ErrorRow();
                std::int32_t* below = mine + std::size_t(i & 1) * ErrorRow();
                std::uint8_t* indexes = target_.format == pf8bit ? out[std::size_t(i)] : thrown;
                const std::uint8_t* bgr = source[std::size_t(i + 1)];
                const std::uint8_t* up = source[std::size_t(i)];
                RowCarry& carry = carries[std::size_t(i)];
                if (pixels_.Step() == 3)
                    DitherSpan<3>(bgr, up, lo, hi, source_.width, map_, least_, above, below,
                                  indexes, carry);
                else
                    DitherSpan<4>(bgr, up, lo, hi, source_.width, map_, least_, above, below,
                                  indexes, carry);
                if (target_.format != pf8bit)
                    PackRow(indexes, lo, hi, target_.format, out[std::size_t(i)]);
            }
            done_[std::size_t(band)].store(strip + 1, std::memory_order_release);
            done_[std::size_t(band)].notify_all();
        }
    }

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
    const int least_; // the least share of an error carried on, in 256ths
    const int bands_;
    const int strips_; // a dithered band's strips, the last reaching the row's end on every row
    std::vector<std::int32_t> errors_;         // see the constructor
    std::unique_ptr<std::atomic<int>[]> done_; // strips each dithered band has done
    int errorSlots_ = 1;                       // dithered bands' pairs of error rows
    int slots_ = 0;                            // dithered bands' rows of expanded source
    std::vector<std::uint8_t> scratch_;        // expanded source, 4 bytes a pixel: a row a band, or
                                               // with dithering 65 rows a slot
    std::vector<std::uint8_t> indexes_;        // a row a band
};

} // namespace

void ReduceColors(const BitmapImage& source, const std::array<TColor, 256>& colors,
                  const std::vector<TColor>& palette, TDitherMode dither, BitmapImage& target,
                  int threads, const std::function<void(int percentDone)>& progress) {
    const long pixelCount = long(source.width) * source.height;
    int helpers = pixelCount < kPixelsForThreads ? 0 : PoolHelpers();
    if (threads > 0) helpers = std::min(helpers, threads - 1);
    Reduction job(source, colors, palette, dither == dmFloydSteinberg, target, helpers + 1);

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
