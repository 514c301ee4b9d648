// Reducing a picture to a palette: pictures that fit keep their colours, one colour more does
// not, dithering spreads the error as a plain single pass over the picture would (seams between
// the bands the work is cut into included) so that a blurred picture stays close, dmNearest
// picks the nearest entry, progress is told in order, and the result does not depend on the
// threads.
#include "GraphicsTestSupport.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/ConvertImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using ColorAt = std::function<TColor(int x, int y)>;

// A 24-bit bitmap whose pixel (x, y), y from the top, is color(x, y).
void Paint(TBitmap& b, int width, int height, const ColorAt& color) {
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(b.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            TColor c = color(x, y);
            row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
        }
    }
}

// The colour of pixel (x, y) of a bitmap of any format.
TColor ColorOf(const TBitmap& b, int x, int y) {
    const BitmapImage& image = BitmapAccess::Image(b);
    return image.ColorAt(x, image.RowFromTop(y), b.PaletteColors());
}

// A horizontal gradient in red and green with a vertical one in blue: every pixel a colour of
// its own in a 600 x 400 picture.
TColor Gradient(int x, int y) {
    return RGB(std::uint8_t(x * 255 / 599), std::uint8_t(255 - x * 255 / 599),
               std::uint8_t(y * 255 / 399));
}

// Colours that jump about (a fixed linear congruential sequence): a picture with no smooth
// part, many colours near palette boundaries.
TColor Noise(int x, int y) {
    std::uint32_t v = std::uint32_t(x * 7919 + y * 104729) * 1664525u + 1013904223u;
    v ^= v >> 13;
    v *= 2654435761u;
    return static_cast<TColor>(v & 0xFFFFFF);
}

// Root mean square error between the 3 x 3 box blur of a bitmap and of the colours it was made
// from (pixels inside the one-pixel border), channels summed: what the eye sees of dithering.
double BlurredError(const TBitmap& b, const ColorAt& original) {
    const int w = b.Width(), h = b.Height();
    std::vector<TColor> mine(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mine[std::size_t(y) * std::size_t(w) + std::size_t(x)] = ColorOf(b, x, y);
    double sum = 0;
    long count = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            int a[3] = {0, 0, 0}, o[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    TColor m = mine[std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)];
                    TColor c = original(x + dx, y + dy);
                    a[0] += GetRValue(m), a[1] += GetGValue(m), a[2] += GetBValue(m);
                    o[0] += GetRValue(c), o[1] += GetGValue(c), o[2] += GetBValue(c);
                }
            for (int k = 0; k < 3; ++k) sum += (a[k] - o[k]) / 9.0 * ((a[k] - o[k]) / 9.0);
            ++count;
        }
    return std::sqrt(sum / double(count));
}

int SquaredDistance(TColor a, TColor b) {
    int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b),
        db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

TColor Palette256(int i) {
    return RGB(std::uint8_t(i * 37), std::uint8_t(i * 11 + 3), std::uint8_t(255 - i));
}

struct ExactCase {
    const char* name;
    TPixelFormat target;
    int colours; // distinct colours painted, at most the target's
    TDitherMode dither;
};

class ExactColours : public ::testing::TestWithParam<ExactCase> {};

// Pictures of at most as many colours as the target holds keep every pixel's colour.
TEST_P(ExactColours, EveryPixelKeepsItsColour) {
    const ExactCase c = GetParam();
    const ColorAt color = [&](int x, int y) { return Palette256((x * 13 + y * 7) % c.colours); };
    TBitmap b;
    Paint(b, 70, 50, color);
    b.SetDitherMode(c.dither);
    b.SetPixelFormat(c.target);
    ASSERT_EQ(b.PixelFormat(), c.target);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) ASSERT_EQ(ColorOf(b, x, y), color(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Reduce, ExactColours,
    ::testing::Values(ExactCase{"All256To8Dithered", pf8bit, 256, dmFloydSteinberg},
                      ExactCase{"All256To8Nearest", pf8bit, 256, dmNearest},
                      ExactCase{"Few5To8Dithered", pf8bit, 5, dmFloydSteinberg},
                      ExactCase{"Sixteen16To4Dithered", pf4bit, 16, dmFloydSteinberg},
                      ExactCase{"Two2To1Dithered", pf1bit, 2, dmFloydSteinberg}),
    [](const auto& info) { return std::string(info.param.name); });

// An 8-bit picture that uses only 16 of its palette's colours keeps them at 4 bits.
TEST(Reduce, EightBitPictureOfFewColoursKeepsThemAtFourBits) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetPalette(MakeTestPalette(Palette256));
    b.SetSize(40, 30);
    for (int y = 0; y < 30; ++y) {
        auto* row = static_cast<std::uint8_t*>(b.ScanLine(y));
        for (int x = 0; x < 40; ++x) row[x] = std::uint8_t(16 * ((x + y) % 16) + 3);
    }
    b.SetPixelFormat(pf4bit);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(ColorOf(b, x, y), Palette256(16 * ((x + y) % 16) + 3)) << x << "," << y;
}

struct TargetCase {
    const char* name;
    TPixelFormat target;
    ColorAt picture;
    double ditheredShare; // the dithered picture's blurred error at most this share of nearest's
};

class Dithering : public ::testing::TestWithParam<TargetCase> {};

// Pictures of smooth gradients: dithering leaves a blurred error far below that of flat bands.
TEST_P(Dithering, GradientBlursCloserThanNearest) {
    const TargetCase c = GetParam();
    double error[2];
    for (TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
        TBitmap b;
        Paint(b, 600, 400, c.picture);
        b.SetDitherMode(mode);
        b.SetPixelFormat(c.target);
        ASSERT_EQ(b.PixelFormat(), c.target);
        error[mode] = BlurredError(b, c.picture);
    }
    EXPECT_LT(error[dmFloydSteinberg], c.ditheredShare * error[dmNearest])
        << "dithered " << error[dmFloydSteinberg] << ", nearest " << error[dmNearest];
}

INSTANTIATE_TEST_SUITE_P(Reduce, Dithering,
                         ::testing::Values(TargetCase{"To8", pf8bit, Gradient, 0.5},
                                           TargetCase{"To4", pf4bit, Gradient, 0.67}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grey ramp dithered to two colours (near 64 and 192, the means of the ramp's halves): each
// band of columns between them keeps its mean, where the nearest colour would give one of two.
TEST(Reduce, OneBitDitherKeepsTheMeanGrey) {
    TBitmap b;
    Paint(b, 256, 64, [](int x, int) { return Grey(x); });
    b.SetPixelFormat(pf1bit);
    for (int x = 80; x < 176; x += 16) {
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int dx = 0; dx < 16; ++dx) sum += GetRValue(ColorOf(b, x + dx, y));
        EXPECT_NEAR(sum / (64 * 16), x + 7.5, 6) << "columns " << x << " .. " << x + 15;
    }
}

class SourceFormats : public ::testing::TestWithParam<TPixelFormat> {};

// 32-bit and palette pictures reduce as the 24-bit picture of the same colours does.
TEST_P(SourceFormats, ReduceAsTheTwentyFourBitPicture) {
    const TPixelFormat format = GetParam();
    const ColorAt ramp = [](int x, int y) { return Grey((x * 3 + y * 2) % 256); };
    TBitmap reference;
    Paint(reference, 330, 250, ramp); // large enough to be shared out to threads
    TBitmap other;
    if (format == pf8bit) {
        other.SetPixelFormat(pf8bit);
        other.SetPalette(MakeTestPalette(Grey));
        other.SetSize(330, 250);
        for (int y = 0; y < 250; ++y) {
            auto* row = static_cast<std::uint8_t*>(other.ScanLine(y));
            for (int x = 0; x < 330; ++x) row[x] = GetRValue(ramp(x, y));
        }
    } else {
        other.Assign(&reference);
        other.SetPixelFormat(format);
    }
    reference.SetPixelFormat(pf4bit);
    other.SetPixelFormat(pf4bit);
    ASSERT_EQ(other.PixelFormat(), pf4bit);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 330; ++x)
            ASSERT_EQ(ColorOf(other, x, y), ColorOf(reference, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Reduce, SourceFormats, ::testing::Values(pf32bit, pf8bit));

class Nearest : public ::testing::TestWithParam<TPixelFormat> {};

// dmNearest gives every pixel a palette colour at the least distance from its own.
TEST_P(Nearest, EveryPixelTakesItsNearestPaletteColour) {
    const TPixelFormat target = GetParam();
    TBitmap b;
    Paint(b, 300, 250, Noise); // large enough to be shared out to threads
    b.SetDitherMode(dmNearest);
    b.SetPixelFormat(target);
    ASSERT_EQ(b.PixelFormat(), target);
    const auto colours = b.PaletteColors();
    const int entries = 1 << BitsPerPixel(target);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x) {
            const TColor own = Noise(x, y);
            int least = SquaredDistance(colours[0], own);
            for (int i = 1; i < entries; ++i)
                least = std::min(least, SquaredDistance(colours[std::size_t(i)], own));
            ASSERT_EQ(SquaredDistance(ColorOf(b, x, y), own), least) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Reduce, Nearest, ::testing::Values(pf8bit, pf4bit, pf1bit));

// Many colours in few entries: the palette follows the picture's colours (a few entries
// spread over a picture of two far-apart clusters).
TEST(Reduce, PaletteFindsTheColourClusters) {
    const ColorAt twoClusters = [](int x, int y) {
        const std::uint8_t d = std::uint8_t((x * 3 + y * 5) % 9);
        return (x / 10 + y / 10) % 2 ? RGB(200 + d, 40 + d, 30) : RGB(20, 60 + d, 180 + d);
    };
    TBitmap b;
    Paint(b, 60, 40, twoClusters);
    b.SetDitherMode(dmNearest);
    b.SetPixelFormat(pf1bit);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            worst = std::max(worst, SquaredDistance(ColorOf(b, x, y), twoClusters(x, y)));
    EXPECT_LE(worst, 3 * 8 * 8) << "each cluster's pixels lie within 8 of its mean a channel";
}

// One colour more than the target holds: the picture is reduced, not kept, and every pixel
// takes its nearest palette colour (the last colour met has no entry of its own).
TEST(Reduce, OneColourMoreThanTheTargetHoldsIsReduced) {
    for (TPixelFormat target : {pf8bit, pf4bit, pf1bit}) {
        const int entries = 1 << BitsPerPixel(target);
        const ColorAt color = [&](int x, int y) {
            const int i = (x + 17 * y) % (entries + 1);
            return RGB(std::uint8_t(i * 255 / entries), std::uint8_t(128 + (i % 2) * 60),
                       std::uint8_t(255 - i * 255 / entries));
        };
        TBitmap b;
        Paint(b, 61, 23, color);
        b.SetDitherMode(dmNearest);
        b.SetPixelFormat(target);
        ASSERT_EQ(b.PixelFormat(), target);
        const auto colours = b.PaletteColors();
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 61; ++x) {
                int least = SquaredDistance(colours[0], color(x, y));
                for (int i = 1; i < entries; ++i)
                    least = std::min(least, SquaredDistance(colours[std::size_t(i)], color(x, y)));
                ASSERT_EQ(SquaredDistance(ColorOf(b, x, y), color(x, y)), least)
                    << BitsPerPixel(target) << " bits, " << x << "," << y;
            }
    }
}

// The error diffusion the reduction ships, written plainly over the whole picture in one pass:
// the pixel's colour plus the error sent to it (channel levels in 4096ths, rounded), the nearest
// palette entry to that (the first on ties), and the share of the difference passed on, in
// Floyd-Steinberg's sixteenths: 7 to the right, 3 below left, 5 below, 1 below right. The share,
// in 256ths: all of it for 16 or 2 colours; for 256, at least 112, rising to all where the
// squared error (channels summed) goes from 25 to 200 while the source around the pixel (its
// left and right neighbours' difference and its own from the pixel above, channels summed) is
// smooth: 4 or less, falling to none at 12.
std::vector<int> PlainDither(const std::vector<TColor>& picture, int width, int height,
                             const std::vector<TColor>& palette, bool fewColours) {
    auto channel = [](TColor c, int k) {
        return k == 0 ? GetRValue(c) : k == 1 ? GetGValue(c) : GetBValue(c);
    };
    auto at = [&](int x, int y) { return picture[std::size_t(y * width + x)]; };
    std::vector<std::array<long, 3>> sent(std::size_t((width + 2) * (height + 1)), {0, 0, 0});
    auto slot = [&](int x, int y) -> std::array<long, 3>& {
        return sent[std::size_t(y * (width + 2) + x + 1)];
    };
    std::vector<int> indexes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int want[3];
            for (int k = 0; k < 3; ++k) {
                const long level = channel(at(x, y), k) + ((slot(x, y)[k] + 2048) >> 12);
                want[k] = int(std::clamp(level, 0L, 255L));
            }
            const TColor wanted = RGB(want[0], want[1], want[2]);
            int best = 0;
            for (int i = 1; i < int(palette.size()); ++i)
                if (SquaredDistance(palette[std::size_t(i)], wanted) <
                    SquaredDistance(palette[std::size_t(best)], wanted))
                    best = i;
            indexes.push_back(best);
            int error[3], squared = 0;
            for (int k = 0; k < 3; ++k) {
                error[k] = want[k] - channel(palette[std::size_t(best)], k);
                squared += error[k] * error[k];
            }
            int share = 256;
            if (!fewColours) {
                int rough = 0;
                for (int k = 0; k < 3; ++k)
                    rough += std::abs(channel(at(std::min(x + 1, width - 1), y), k) -
                                      channel(at(std::max(x - 1, 0), y), k)) +
                             std::abs(channel(at(x, y), k) - channel(at(x, std::max(y - 1, 0)), k));
                const int large = std::clamp((std::min(squared, 200) - 25) * 256 / 175, 0, 256);
                const int smooth = std::clamp((12 - std::min(rough, 12)) * 256 / 8, 0, 256);
                share = 112 + ((144 * large * smooth) >> 16);
            }
            for (int k = 0; k < 3; ++k) {
                const long e = long(share) * error[k];
                if (x + 1 < width) slot(x + 1, y)[k] += 7 * e;
                slot(x - 1, y + 1)[k] += 3 * e;
                slot(x, y + 1)[k] += 5 * e;
                slot(x + 1, y + 1)[k] += e;
            }
        }
    return indexes;
}

// A smooth picture with a little grain, as a photo's sky: small errors, partly damped.
TColor GrainySky(int x, int y) {
    const int grain = int((std::uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 29) - 4;
    return RGB(std::uint8_t(std::clamp(60 + x / 3 + grain, 0, 255)),
               std::uint8_t(std::clamp(110 + y / 2 + grain, 0, 255)),
               std::uint8_t(std::clamp(200 - x / 5 + y / 7, 0, 255)));
}

struct DitherCase {
    const char* name;
    TPixelFormat target;
    ColorAt picture;
    int width, height;
};

void PrintTo(const DitherCase& c, std::ostream* os) {
    *os << c.name << " (" << c.width << " x " << c.height << ")";
}

class PlainDithering : public ::testing::TestWithParam<DitherCase> {
protected:
    // The indexes the library gave and those of the plain pass with the same palette (the
    // library's), row by row from the top.
    void Reduce(std::vector<int>& mine, std::vector<int>& plain, std::vector<TColor>& palette) {
        const DitherCase c = GetParam();
        std::vector<TColor> picture;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) picture.push_back(c.picture(x, y));
        TBitmap b;
        Paint(b, c.width, c.height, c.picture);
        b.SetDitherMode(dmFloydSteinberg);
        b.SetPixelFormat(c.target);
        ASSERT_EQ(b.PixelFormat(), c.target);
        const auto colours = b.PaletteColors();
        palette.assign(colours.begin(), colours.begin() + (1 << BitsPerPixel(c.target)));
        plain = PlainDither(picture, c.width, c.height, palette, c.target != pf8bit);
        const BitmapImage& image = BitmapAccess::Image(b);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                mine.push_back(IndexAt(image.Row(image.RowFromTop(y)), x, image.format));
    }
};

// The texture a row adds to the picture: the mean change, from the row above, of the difference
// between the reduced luma and the original's. Where bands of rows were dithered apart and did
// not meet (the errors coming down lost), it jumps at the band's first row.
double RowTexture(const std::vector<int>& indexes, const std::vector<TColor>& palette,
                  const ColorAt& original, int width, int y) {
    auto luma = [](TColor c) {
        return 0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c);
    };
    auto noise = [&](int x, int row) {
        return luma(palette[std::size_t(indexes[std::size_t(row * width + x)])]) -
               luma(original(x, row));
    };
    double sum = 0;
    for (int x = 0; x < width; ++x) sum += std::abs(noise(x, y) - noise(x, y - 1));
    return sum / width;
}

// Pictures of one band (fewer than 64 rows) and of several, shared out to threads: the indexes
// are the plain pass's, the rows where bands meet (64, 128, ...) first, and there the texture
// is the plain pass's too.
TEST_P(PlainDithering, IndexesAreThePlainPasses) {
    const DitherCase c = GetParam();
    std::vector<int> mine, plain;
    std::vector<TColor> palette;
    Reduce(mine, plain, palette);
    for (int seam = 64; seam < c.height; seam += 64) {
        EXPECT_NEAR(RowTexture(mine, palette, c.picture, c.width, seam),
                    RowTexture(plain, palette, c.picture, c.width, seam), 0.02)
            << "texture of row " << seam;
        for (int y = seam - 1; y <= seam + 1; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(mine[std::size_t(y * c.width + x)], plain[std::size_t(y * c.width + x)])
                    << "pixel " << x << "," << y << " by the rows where bands meet";
    }
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(mine[i], plain[i])
            << "pixel " << i % std::size_t(c.width) << "," << i / std::size_t(c.width);
}

TColor GreyRamp(int x, int y) {
    return Grey((x + y) % 256);
}

INSTANTIATE_TEST_SUITE_P(
    Reduce, PlainDithering,
    ::testing::Values(DitherCase{"GrainySkyTo8", pf8bit, GrainySky, 120, 60},
                      DitherCase{"GradientTo8", pf8bit, Gradient, 150, 63},
                      DitherCase{"GradientTo4", pf4bit, Gradient, 90, 40},
                      DitherCase{"GreyTo1", pf1bit, GreyRamp, 101, 33},
                      // Bands narrower than a strip, and one pixel wide.
                      DitherCase{"NarrowBandsOfGradientTo8", pf8bit, Gradient, 5, 300},
                      DitherCase{"OnePixelWideBandsTo4", pf4bit, Gradient, 1, 200},
                      // Large enough to be shared out to threads.
                      DitherCase{"BandsOfGrainySkyTo8", pf8bit, GrainySky, 330, 270},
                      DitherCase{"BandsOfGradientTo8", pf8bit, Gradient, 400, 200},
                      DitherCase{"BandsOfGreyTo1", pf1bit, GreyRamp, 330, 200},
                      // More bands than threads: their error rows taken in turn.
                      DitherCase{"ManyBandsOfGrainySkyTo8", pf8bit, GrainySky, 200, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgressCall {
    TProgressStage stage;
    int percent;
    std::string message;
};

// A reduction tells its progress on the bitmap: starting, rising percentages up to 100, ending.
TEST(Reduce, ProgressIsToldInOrderAndReachesAHundred) {
    TBitmap b;
    Paint(b, 600, 400, Gradient);
    std::vector<ProgressCall> calls;
    b.OnProgress = [&](TObject* sender, TProgressStage stage, std::uint8_t percent, bool,
                       const TRect&, const std::string& message) {
        EXPECT_EQ(sender, &b);
        calls.push_back({stage, percent, message});
    };
    b.SetPixelFormat(pf8bit);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().stage, psStarting);
    EXPECT_EQ(calls.front().percent, 0);
    EXPECT_EQ(calls.back().stage, psEnding);
    EXPECT_EQ(calls.back().percent, 100);
    EXPECT_EQ(calls[calls.size() - 2].stage, psRunning);
    EXPECT_EQ(calls[calls.size() - 2].percent, 100);
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].stage, psRunning) << i;
        EXPECT_GE(calls[i].percent, calls[i - 1].percent) << i;
    }
    // Now and then, not for every row.
    EXPECT_LE(calls.size(), 50u);
    for (const auto& call : calls) EXPECT_EQ(call.message, "Reducing colors");

    // A conversion that reduces nothing tells nothing.
    calls.clear();
    b.SetPixelFormat(pf24bit);
    EXPECT_TRUE(calls.empty());
}

// An exception from the handler ends the reduction, and the bitmap keeps its picture.
TEST(Reduce, ProgressHandlerThatThrowsLeavesThePicture) {
    TBitmap b;
    Paint(b, 600, 400, Gradient);
    b.OnProgress = [](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                      const std::string&) {
        if (stage == psRunning && percent > 50) throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(b.SetPixelFormat(pf8bit), std::runtime_error);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(ColorOf(b, 17, 5), Gradient(17, 5));
}

// The handler runs while no thread of the pool works on the picture, so that it may use the pool
// itself: here it reduces another picture large enough to be shared out.
TEST(Reduce, ProgressHandlerMayReduceAnotherPicture) {
    TBitmap b;
    Paint(b, 600, 400, Gradient);
    int reducedInHandler = 0;
    b.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&,
                       const std::string&) {
        if (stage != psRunning) return;
        TBitmap other;
        Paint(other, 300, 250, Noise);
        other.SetPixelFormat(pf8bit);
        reducedInHandler += other.PixelFormat() == pf8bit;
    };
    b.SetPixelFormat(pf8bit);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_GE(reducedInHandler, 2);
}

// The same picture gives the same pixels and palette on one thread as on the pool, call after
// call, with and without dithering.
TEST(Reduce, SameResultOnOneThreadAndOnThePool) {
    TBitmap b;
    Paint(b, 640, 480, [](int x, int y) {
        return (x / 40 + y / 40) % 3 ? Gradient(x % 600, y % 400) : Noise(x, y);
    });
    for (TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
        ConvertOptions single;
        single.dither = mode;
        single.threads = 1;
        const auto reference = ConvertImage(BitmapAccess::Image(b), pf8bit, single);
        ConvertOptions pool;
        pool.dither = mode;
        for (int run = 0; run < 4; ++run) {
            const auto image = ConvertImage(BitmapAccess::Image(b), pf8bit, pool);
            ASSERT_TRUE(SamePalette(image->palette, reference->palette)) << mode << " run " << run;
            ASSERT_EQ(std::memcmp(image->Pixels(), reference->Pixels(),
                                  image->stride * std::size_t(image->height)),
                      0)
                << mode << " run " << run;
        }
    }
}

} // namespace
