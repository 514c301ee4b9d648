// The canvas's smooth stretch (smAverage) and the stretch of a part of a picture: each target
// pixel of a picture drawn smaller is the mean colour of the source pixels under it, against a
// plain model of that rule; exact pixels at its own size and larger.
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// What the target holds where nothing is drawn.
constexpr TColor kUntouched = RGB(255, 0, 255);

// A colourful 8-bit picture: 256 different colours, each pixel's index from its place.
void Colourful8(TBitmap& bitmap, int width, int height) {
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(MakeTestPalette(
        [](int i) { return RGB(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 37)); }));
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x) row[x] = std::uint8_t((x * 13 + y * 71 + x * y) % 256);
    }
}

void Colourful24(TBitmap& bitmap, int width, int height) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = std::uint8_t(x * 5 + y);
            row[3 * x + 1] = std::uint8_t(y * 9);
            row[3 * x + 2] = std::uint8_t(x * y);
        }
    }
}

// The source pixels [first, last) that target pixel d of m covers, of n: boxes where the
// picture is drawn smaller, the pixel under the centre where not.
std::pair<int, int> Covered(long long d, long long m, long long n) {
    if (m < n) return {int(d * n / m), int((d + 1) * n / m)};
    const int centre = int((2 * d + 1) * n / (2 * m));
    return {centre, centre + 1};
}

// What target pixel (x, y) of `rect` shows of the part `from` of `source`: the rounded mean.
TColor Expected(TBitmap& source, const TRect& from, const TRect& rect, int x, int y) {
    const auto [x0, x1] = Covered(x - rect.Left, rect.Width(), from.Width());
    const auto [y0, y1] = Covered(y - rect.Top, rect.Height(), from.Height());
    long long r = 0, g = 0, b = 0;
    for (int sy = from.Top + y0; sy < from.Top + y1; ++sy)
        for (int sx = from.Left + x0; sx < from.Left + x1; ++sx) {
            const TColor c = source.Canvas()->Pixel(sx, sy);
            r += GetRValue(c), g += GetGValue(c), b += GetBValue(c);
        }
    const long long n = (long long)(x1 - x0) * (y1 - y0);
    return RGB(std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n),
               std::uint8_t((b + n / 2) / n));
}

void Target(TBitmap& target, TPixelFormat format, int width, int height) {
    target.SetPixelFormat(format);
    target.SetSize(width, height);
    target.Canvas()->Brush()->SetColor(kUntouched);
    target.Canvas()->FillRect({0, 0, width, height});
}

struct AverageCase {
    const char* name;
    int sourceWidth, sourceHeight;
    bool trueColour; // a 24-bit source, else 8 bits with a palette
    TRect from;      // the part drawn; the whole picture when empty
    TRect rect;      // where, in a target of 64 x 48 (32 bits unless said)
    TPixelFormat format = pf32bit;
};

const AverageCase kAverageCases[] = {
    {"WholeByAWholeFactor", 40, 32, false, {}, {0, 0, 10, 8}},
    {"UnevenBoxes", 37, 23, false, {}, {3, 2, 13, 9}},
    {"PartOfThePicture", 60, 50, false, {5, 3, 47, 38}, {1, 1, 12, 8}},
    {"SmallerAcrossLargerDown", 120, 6, false, {}, {0, 0, 30, 40}},
    {"ReachingPastTheTarget", 200, 150, false, {}, {-20, 30, 60, 90}},
    {"TrueColourSource", 90, 70, true, {}, {2, 2, 32, 25}},
    {"TrueColourTarget", 90, 70, false, {}, {2, 2, 32, 25}, pf24bit},
    // Large enough to be shared out to the worker pool: the same means.
    {"OnThePool", 1400, 1000, false, {}, {0, 0, 64, 48}},
};
void PrintTo(const AverageCase& c, std::ostream* out) {
    *out << c.name;
}

class AverageStretch : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AverageStretch, EachPixelIsTheMeanOfTheSourcePixelsUnderIt) {
    const AverageCase& c = GetParam();
    TBitmap source;
    if (c.trueColour)
        Colourful24(source, c.sourceWidth, c.sourceHeight);
    else
        Colourful8(source, c.sourceWidth, c.sourceHeight);
    const bool whole = c.from.Width() == 0;
    const TRect from = whole ? TRect{0, 0, c.sourceWidth, c.sourceHeight} : c.from;
    TBitmap target;
    Target(target, c.format, 64, 48);
    target.Canvas()->SetStretchMode(smAverage);
    if (whole)
        target.Canvas()->StretchDraw(c.rect, &source);
    else
        target.Canvas()->StretchDraw(c.rect, &source, from);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside =
                x >= c.rect.Left && x < c.rect.Right && y >= c.rect.Top && y < c.rect.Bottom;
            const TColor want = inside ? Expected(source, from, c.rect, x, y) : kUntouched;
            ASSERT_EQ(target.Canvas()->Pixel(x, y), want) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, AverageStretch, ::testing::ValuesIn(kAverageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Worked by hand: four pixels to one.
TEST(AverageStretchByHand, FourPixelsBecomeTheirMean) {
    TBitmap source;
    source.SetPixelFormat(pf8bit);
    source.SetPalette(MakeTestPalette([](int i) {
        const TColor colours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 254)};
        return colours[i % 4];
    }));
    source.SetSize(2, 2);
    static_cast<std::uint8_t*>(source.ScanLine(0))[0] = 0;
    static_cast<std::uint8_t*>(source.ScanLine(0))[1] = 1;
    static_cast<std::uint8_t*>(source.ScanLine(1))[0] = 2;
    static_cast<std::uint8_t*>(source.ScanLine(1))[1] = 3;
    TBitmap target;
    Target(target, pf32bit, 1, 1);
    target.Canvas()->SetStretchMode(smAverage);
    target.Canvas()->StretchDraw({0, 0, 1, 1}, &source);
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), RGB(64, 64, 64)); // 63.75, 63.75, 63.5 rounded
}

// At its own size or larger, and onto a palette, the smooth stretch is the nearest one.
TEST(AverageStretchByHand, ExactPixelsAtFullSizeAndLargerAndOnPalettes) {
    TBitmap source;
    Colourful8(source, 30, 20);
    struct Case {
        const char* name;
        TRect rect, from;
        TPixelFormat format;
    } cases[] = {
        {"at 100 %", {4, 4, 34, 24}, {0, 0, 30, 20}, pf32bit},
        {"a part at 100 %", {0, 0, 10, 10}, {12, 5, 22, 15}, pf32bit},
        {"enlarged", {0, 0, 64, 48}, {0, 0, 30, 20}, pf24bit},
        {"onto a palette", {0, 0, 9, 7}, {0, 0, 30, 20}, pf8bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap nearest, average;
        Target(nearest, c.format, 64, 48);
        Target(average, c.format, 64, 48);
        if (c.format == pf8bit) {
            nearest.SetPalette(MakeTestPalette(Grey));
            average.SetPalette(MakeTestPalette(Grey));
        }
        nearest.Canvas()->StretchDraw(c.rect, &source, c.from);
        average.Canvas()->SetStretchMode(smAverage);
        average.Canvas()->StretchDraw(c.rect, &source, c.from);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(average.Canvas()->Pixel(x, y), nearest.Canvas()->Pixel(x, y))
                    << x << ", " << y;
    }
    // A part at 100 % is that part's pixels.
    TBitmap target;
    Target(target, pf32bit, 10, 10);
    target.Canvas()->StretchDraw({0, 0, 10, 10}, &source, {12, 5, 22, 15});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(target.Canvas()->Pixel(x, y), source.Canvas()->Pixel(12 + x, 5 + y));
}

TEST(AverageStretchByHand, APartIsClippedToThePictureAndAnEmptyPartDrawsNothing) {
    TBitmap source;
    Colourful8(source, 30, 20);
    TBitmap clipped, inside;
    Target(clipped, pf32bit, 16, 16);
    Target(inside, pf32bit, 16, 16);
    for (TBitmap* b : {&clipped, &inside}) b->Canvas()->SetStretchMode(smAverage);
    clipped.Canvas()->StretchDraw({0, 0, 5, 5}, &source, {-10, 10, 40, 35});
    inside.Canvas()->StretchDraw({0, 0, 5, 5}, &source, {0, 10, 30, 20});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(clipped.Canvas()->Pixel(x, y), inside.Canvas()->Pixel(x, y));
    for (const TRect& empty : {TRect{30, 0, 40, 10}, TRect{5, 5, 5, 9}, TRect{8, 8, 2, 2}}) {
        TBitmap target;
        Target(target, pf32bit, 4, 4);
        target.Canvas()->SetStretchMode(smAverage);
        target.Canvas()->StretchDraw({0, 0, 4, 4}, &source, empty);
        EXPECT_EQ(target.Canvas()->Pixel(1, 1), kUntouched);
    }
}

// A picture drawn smaller onto itself averages the picture as it was, not as it is being drawn.
TEST(AverageStretchByHand, OntoItselfReadsThePictureAsItWas) {
    TBitmap picture, before;
    Colourful24(picture, 40, 40);
    picture.SetPixelFormat(pf32bit);
    before.Assign(&picture);
    picture.Canvas()->SetStretchMode(smAverage);
    picture.Canvas()->StretchDraw({0, 0, 20, 20}, &picture);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(picture.Canvas()->Pixel(x, y),
                      Expected(before, {0, 0, 40, 40}, {0, 0, 20, 20}, x, y));
}

} // namespace
