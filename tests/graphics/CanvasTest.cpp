/*
 * Checks what Draw, StretchDraw, FillRect and single pixel access do to a bitmap's pixels, above
 * all at its edges. Sources are numbered so that a pixel's index tells where it came from, and the
 * expected target is worked out for each pixel, including those that must stay untouched. Between
 * equal palettes the indexes are compared; where formats or palettes differ, the nearest entry or
 * the resulting colour is. OnChange is counted to show that a call which draws nothing also
 * reports nothing.
 */
#include "GraphicsTestSupport.h"
#include "InkProbe.h"
#include "platform/graphics/TCanvas.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace ximage3;

namespace {

// An 8-bit bitmap whose pixel (x, y) holds 10 * y + x.
void MakeNumbered(TBitmap& b, int w, int h, std::function<TColor(int)> palette = Grey) {
    // The palette is set while the bitmap is empty, so it is taken over as it is. Numbers stay
    // unique only up to ten columns and while they fit a byte; the largest picture used here, 4 x
    // 3, ends at 23.
    b.SetPixelFormat(pf8bit);
    b.SetPalette(MakeTestPalette(palette));
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<std::uint8_t*>(b.ScanLine(y))[x] = std::uint8_t(10 * y + x);
}

// Writes one byte for each pixel, so the bitmap must already be in 8-bit format.
void FillBmpIndex(TBitmap& b, int index) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            static_cast<std::uint8_t*>(b.ScanLine(y))[x] = std::uint8_t(index);
}

TEST(CanvasDraw, EqualPalettesCopyIndexesAndClip) {
    struct Case {
        int x, y;
    } cases[] = {{0, 0}, {2, 1}, {-2, -1}, {6, 4}, {-3, 3}, {7, 0}};
    // The positions cover a source fully inside, cut at the top left, cut at the bottom right,
    // wholly off the left, and cut to its first column at the right.
    for (const Case& c : cases) {
        TBitmap src, dst;
        MakeNumbered(src, 3, 2);
        MakeGrey8(dst, 8, 5);
        dst.Canvas()->Draw(c.x, c.y, &src);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                // Maps the target pixel back into the source. For a draw at (-2, -1), target (0,
                // 0) comes from source (2, 1) and must hold 12; pixels that map outside the 3 x 2
                // source keep their 0.
                int sx = x - c.x, sy = y - c.y;
                int expected = sx >= 0 && sx < 3 && sy >= 0 && sy < 2 ? 10 * sy + sx : 0;
                EXPECT_EQ(IndexAtTop(dst, x, y), expected)
                    << "draw at " << c.x << "," << c.y << ", pixel " << x << "," << y;
            }
    }
}

TEST(CanvasDraw, OtherPaletteTakesTheNearestColour) {
    TBitmap src, dst;
    MakeNumbered(src, 3, 1); // greys 0, 1, 2
    // White at index 0 makes a plain copy of indexes fail, since the source's black is also index
    // 0.
    dst.SetPixelFormat(pf8bit);
    // Target: index 0 white, 1 black, 2 a grey of 2, everything else red.
    dst.SetPalette(MakeTestPalette([](int i) {
        return i == 0 ? clWhite : i == 1 ? clBlack : i == 2 ? Grey(2) : clRed;
    }));
    dst.SetSize(3, 1);
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(IndexAtTop(dst, 0, 0), 1); // black
    // Grey 1 is one level away from black and one from the grey at index 2, so this also pins the
    // tie: the lower index wins.
    EXPECT_EQ(IndexAtTop(dst, 1, 0), 1); // grey 1 is nearest to black
    EXPECT_EQ(IndexAtTop(dst, 2, 0), 2);
}

// Each index is looked up in the source's palette: source pixel (3, 2) holds 23 and must arrive as
// RGB(23, 46, 9). The offset of one leaves the first row and column black.
TEST(CanvasDraw, OntoTrueColourTakesTheColours) {
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap src, dst;
        MakeNumbered(src, 4, 3, [](int i) { return RGB(std::uint8_t(i), std::uint8_t(2 * i), 9); });
        dst.SetPixelFormat(format);
        dst.SetSize(5, 4);
        dst.Canvas()->Draw(1, 1, &src);
        EXPECT_EQ(dst.Canvas()->Pixel(0, 0), clBlack);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                int i = 10 * y + x;
                EXPECT_EQ(dst.Canvas()->Pixel(x + 1, y + 1),
                          RGB(std::uint8_t(i), std::uint8_t(2 * i), 9))
                    << BitsPerPixel(format) << " bits, " << x << "," << y;
            }
    }
}

TEST(CanvasDraw, FarOutsideAndEmptyDrawNothing) {
    TBitmap src, dst, empty;
    MakeNumbered(src, 3, 2);
    MakeGrey8(dst, 4, 4);
    int changes = 0;
    dst.Canvas()->OnChange = [&] { ++changes; };
    // The extreme positions would overflow an int if the clipping simply added the source's size
    // to INT_MAX. The other two just miss: 4 is the target's width, and a source 3 wide at -3 ends
    // where the target begins.
    for (auto [x, y] : {std::pair{INT_MIN, 0}, {0, INT_MAX}, {4, 0}, {-3, 0}})
        dst.Canvas()->Draw(x, y, &src);
    dst.Canvas()->Draw(0, 0, &empty);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAtTop(dst, x, y), 0);
    EXPECT_EQ(changes, 0);
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(changes, 1);
}

// Each target pixel takes the source pixel under its centre: source column
// floor((2 (x - left) + 1) w / (2 rw)), rows alike.
TEST(CanvasStretchDraw, TakesThePixelUnderEachCentreAndClips) {
    struct Case {
        const char* What;
        TRect Rect;
        std::vector<int> Columns; // the source column each target column 0..7 shows, -1: none
        std::vector<int> Rows;    // the same for target rows 0..5
    };
    // The lists are the formula worked by hand. For 4 columns stretched over 6, target column 2
    // gives 5 * 4 / 12, rounded down to 1. With the left edge at -4 and a width of 8, target
    // column 0 gives 9 * 4 / 16, which is 2.
    const Case cases[] = {
        {"the same size copies", {0, 0, 4, 3}, {0, 1, 2, 3, -1, -1, -1, -1}, {0, 1, 2, -1, -1, -1}},
        {"twice the size doubles", {0, 0, 8, 6}, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2}},
        {"half the width drops every other",
         {1, 0, 3, 3},
         {-1, 1, 3, -1, -1, -1, -1, -1},
         {0, 1, 2, -1, -1, -1}},
        {"half as much again", {0, 0, 6, 4}, {0, 1, 1, 2, 3, 3, -1, -1}, {0, 1, 1, 2, -1, -1}},
        {"partly off the left and top",
         {-4, -3, 4, 3},
         {2, 2, 3, 3, -1, -1, -1, -1},
         {1, 2, 2, -1, -1, -1}},
        {"partly off the right", {6, 0, 14, 6}, {-1, -1, -1, -1, -1, -1, 0, 0}, {0, 0, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBitmap src, dst;
        MakeNumbered(src, 4, 3);
        dst.SetPixelFormat(pf8bit);
        dst.SetPalette(MakeTestPalette(Grey));
        dst.SetSize(8, 6);
        // The background must differ from every source index, which go up to 23, so that an
        // untouched pixel cannot pass for a copied one.
        FillBmpIndex(dst, 99);
        dst.Canvas()->StretchDraw(c.Rect, &src);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = c.Columns[std::size_t(x)], sy = c.Rows[std::size_t(y)];
                const int expected = sx < 0 || sy < 0 ? 99 : 10 * sy + sx;
                EXPECT_EQ(IndexAtTop(dst, x, y), expected) << x << "," << y;
            }
    }
}

TEST(CanvasStretchDraw, GoesThroughThePalettesAsDrawDoesAndSkipsEmptyRectangles) {
    TBitmap src, dst;
    MakeNumbered(src, 2, 2, [](int i) { return RGB(std::uint8_t(i), 7, 200); });
    dst.SetPixelFormat(pf32bit);
    dst.SetSize(4, 4);
    int changes = 0;
    dst.Canvas()->OnChange = [&] { ++changes; };
    // One rectangle has no width, one has its edges reversed, and one has a size but lies outside
    // the 4 x 4 target.
    for (const TRect& empty : {TRect{2, 2, 2, 4}, TRect{3, 3, 1, 1}, TRect{9, 9, 12, 12}})
        dst.Canvas()->StretchDraw(empty, &src);
    EXPECT_EQ(changes, 0);
    dst.Canvas()->StretchDraw({0, 0, 4, 4}, &src);
    EXPECT_EQ(changes, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.Canvas()->Pixel(x, y), RGB(std::uint8_t(10 * (y / 2) + x / 2), 7, 200));
}

TEST(Canvas, FillRectAndPixelsClipToTheBitmap) {
    TBitmap b;
    MakeGrey8(b, 4, 3);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(Grey(9));
    // The right and bottom edges are not part of the rectangle. Clipped to the 4 x 3 bitmap, it
    // covers columns 0 and 1 of rows 1 and 2, so (2, 1) stays black.
    c->FillRect({-5, 1, 2, 99});
    c->SetPixel(3, 0, Grey(4));
    c->SetPixel(-1, 0, Grey(4)); // outside: nothing
    EXPECT_EQ(c->Pixel(0, 1), Grey(9));
    EXPECT_EQ(c->Pixel(1, 2), Grey(9));
    EXPECT_EQ(c->Pixel(2, 1), clBlack);
    EXPECT_EQ(c->Pixel(0, 0), clBlack);
    EXPECT_EQ(c->Pixel(3, 0), Grey(4));
    // Reading outside the bitmap gives clNone, which tells it apart from a black pixel.
    EXPECT_EQ(c->Pixel(4, 0), clNone);
}

} // namespace
