/*
 * Checks how TBitmap manages its picture, meaning pixel memory, size, format and palette: when a
 * change builds a new one, when it keeps the old one, and when two bitmaps share it. Pointers and
 * palette handles taken before a call are compared with those after it, since an unchanged address
 * is how the tests see that nothing was replaced. Tests of ownership take a LiveCounts snapshot,
 * let the bitmaps be destroyed, and expect the same counts again. Later tests go through format
 * conversion, Assign from other graphics, and BMP files, reading pixels back as palette indexes or
 * as colours.
 */
#include "GraphicsTestSupport.h"
#include "TestPattern.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace ximage3;

namespace {

TEST(Bitmap, NewBitmapIsEmpty) {
    TBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelMemory(), nullptr);
}

// The format is set while the bitmap is still empty and must hold when the size arrives in two
// steps. Ten pixels take 10 bytes, which round up to a stride of 12.
TEST(Bitmap, EightBitFormatSurvivesSizeChanges) {
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetWidth(10);
    b.SetHeight(3);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(b.Stride(), 12); // rows aligned to 32 bits
    EXPECT_FALSE(b.Empty());
}

TEST(Bitmap, ZeroDimensionMeansNoPixelMemory) {
    TBitmap b;
    MakeGrey8(b, 8, 4);
    // Only the width goes to zero. The height stays at 4, so row 2 passes the range check and the
    // result is null, not an exception.
    b.SetWidth(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(b.ScanLine(2), nullptr); // in range, but no memory to lead to
}

// Rows are numbered from the top but stored from the bottom. With 13 pixels padded to 16 bytes and
// 5 rows, ScanLine(4) is the start of the memory and ScanLine(0) lies 64 bytes further on.
TEST(Bitmap, ScanLinesAscendBottomUpByTheStride) {
    TBitmap b;
    MakeGrey8(b, 13, 5);
    auto* top = static_cast<std::uint8_t*>(b.ScanLine(0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<std::uint8_t*>(b.ScanLine(4 - i)), b.PixelMemory() + i * 16)
            << "row " << i << " from the bottom";
    EXPECT_EQ(top, b.PixelMemory() + 4 * 16);
}

TEST(Bitmap, ScanLineOutOfRangeRaises) {
    TBitmap b;
    MakeGrey8(b, 8, 2);
    // The rows are one below the range, the first one past it (the height itself), and one far
    // outside.
    for (int row : {-1, 2, 100}) {
        try {
            b.ScanLine(row);
            ADD_FAILURE() << "row " << row;
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.Message, "Scan line index out of range");
        }
    }
}

// Calls that change nothing must not rebuild the picture, or pointers that callers hold would go
// stale.
TEST(Bitmap, SameValuesKeepThePixelMemory) {
    TBitmap b;
    MakeGrey8(b, 16, 4);
    const std::uint8_t* memory = b.PixelMemory();
    HPALETTE palette = b.Palette();
    b.SetWidth(16);
    b.SetHeight(4);
    b.SetPixelFormat(pf8bit);
    // The bitmap gets back the handle it already owns. Treating it as a new palette would mean
    // deleting the very handle being set.
    b.SetPalette(palette);
    b.ScanLine(1);
    // Source and target are the same bitmap here, and its picture is not shared with another one,
    // so drawing needs no private copy.
    b.Canvas()->Draw(0, 0, &b);
    EXPECT_EQ(b.PixelMemory(), memory);
    EXPECT_EQ(b.Palette(), palette);
}

TEST(Bitmap, NewSizeGivesNewMemoryPaletteCopyAndPictureAtTopLeft) {
    const LiveCounts start;
    {
        TBitmap b;
        MakeGrey8(b, 4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<std::uint8_t*>(b.ScanLine(y))[x] = std::uint8_t(10 * y + x);
        const std::uint8_t* memory = b.PixelMemory();
        HPALETTE handedOver = b.Palette();

        // The stride grows from 4 to 8 bytes and the height from 3 to 5, so every old row moves:
        // the top one from offset 8 to offset 32. Copying the memory as one block would misplace
        // the picture, which has to stay at the top left.
        b.SetSize(6, 5);
        EXPECT_NE(b.PixelMemory(), memory);
        EXPECT_NE(b.Palette(), handedOver);
        EXPECT_EQ(b.PaletteColors()[200], Grey(200));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(IndexAtTop(b, x, y), 10 * y + x) << x << "," << y;
        // The handle that was handed over went with the old picture.
        EXPECT_EQ(GdiLiveObjects(GdiKind::Palette), start.palettes + 1);
    }
    // The comparison stands outside the inner scope because the bitmap releases its palette and
    // memory only when it is destroyed.
    EXPECT_EQ(LiveCounts{}, start);
}

// With no pixels there is no picture to preserve, so the bitmap keeps the very handle it is given
// and becomes its owner.
TEST(Bitmap, PaletteOnEmptyBitmapIsTakenOverAndReplaced) {
    const LiveCounts start;
    {
        TBitmap b;
        b.SetPixelFormat(pf8bit);
        HPALETTE first = MakeTestPalette(Grey);
        b.SetPalette(first);
        EXPECT_EQ(b.Palette(), first);
        b.SetPalette(MakeTestPalette([](int) { return clRed; }));
        PALETTEENTRY e;
        // GetPaletteEntries returns 0 when it fails, which shows that the first handle is no
        // longer valid.
        EXPECT_EQ(GetPaletteEntries(first, 0, 1, &e), 0u); // deleted by the bitmap
        EXPECT_EQ(b.PaletteColors()[3], clRed);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

// A new palette recolours the picture and does not match colours: the pixel keeps index 77 and now
// shows RGB(77, 0, 0) where it showed a grey before.
TEST(Bitmap, NewPaletteWithPixelsKeepsTheIndexesInNewMemory) {
    TBitmap b;
    MakeGrey8(b, 8, 2);
    static_cast<std::uint8_t*>(b.ScanLine(0))[3] = 77;
    const std::uint8_t* memory = b.PixelMemory();
    b.SetPalette(MakeTestPalette([](int i) { return RGB(std::uint8_t(i), 0, 0); }));
    EXPECT_NE(b.PixelMemory(), memory);
    EXPECT_EQ(IndexAtTop(b, 3, 0), 77);
    EXPECT_EQ(b.Canvas()->Pixel(3, 0), RGB(77, 0, 0));
}

// Assign copies nothing at first: both bitmaps show the same memory and palette handle. The copy
// is made when a writable row is requested, before the caller can store anything through the
// pointer.
TEST(Bitmap, AssignSharesUntilTheFirstWrite) {
    const LiveCounts start;
    {
        TBitmap a, b;
        MakeGrey8(a, 8, 2);
        static_cast<std::uint8_t*>(a.ScanLine(1))[0] = 5;
        b.Assign(&a);
        EXPECT_TRUE(a.Shared());
        EXPECT_EQ(b.PixelMemory(), a.PixelMemory());
        EXPECT_EQ(b.Palette(), a.Palette());
        EXPECT_EQ(b.PixelFormat(), pf8bit);

        // A scan-line request on the shared picture makes a private copy first.
        auto* row = static_cast<std::uint8_t*>(b.ScanLine(1));
        EXPECT_NE(b.PixelMemory(), a.PixelMemory());
        EXPECT_FALSE(a.Shared());
        row[0] = 9;
        EXPECT_EQ(IndexAtTop(a, 0, 1), 5);
        EXPECT_EQ(IndexAtTop(b, 0, 1), 9);
        // The private copy needs a palette of its own with the same colours, since both bitmaps
        // must release cleanly in the scope's end.
        EXPECT_EQ(b.PaletteColors()[9], Grey(9));
    }
    EXPECT_EQ(LiveCounts{}, start);
}

// Drawing has to separate the pictures just as ScanLine does. The target b moves to new memory,
// while a keeps both its address and its pixels.
TEST(Bitmap, DrawingOnSharedPictureCopiesItFirst) {
    TBitmap a, b, dot;
    MakeGrey8(a, 8, 2);
    MakeGrey8(dot, 1, 1);
    static_cast<std::uint8_t*>(dot.ScanLine(0))[0] = 200;
    b.Assign(&a);
    const std::uint8_t* shared = a.PixelMemory();
    b.Canvas()->Draw(2, 1, &dot);
    EXPECT_EQ(a.PixelMemory(), shared);
    EXPECT_NE(b.PixelMemory(), shared);
    EXPECT_EQ(IndexAtTop(b, 2, 1), 200);
    EXPECT_EQ(IndexAtTop(a, 2, 1), 0);
}

// The palette lives as long as the picture and not as long as the bitmap that first received it.
// The bitmap a is destroyed first, so b is the last holder and must delete the handle.
TEST(Bitmap, SharedPaletteGoesWithTheLastBitmap) {
    const LiveCounts start;
    auto a = std::make_unique<TBitmap>();
    MakeGrey8(*a, 8, 2);
    HPALETTE palette = a->Palette();
    {
        TBitmap b;
        b.Assign(a.get());
        a.reset();
        PALETTEENTRY e;
        EXPECT_EQ(GetPaletteEntries(palette, 5, 1, &e), 1u); // still alive: b shares it
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(Bitmap, FormatConversions) {
    // 4 bits to 8: indexes and colours kept.
    TBitmap b;
    b.SetPixelFormat(pf4bit);
    // Entry i is red at 16 times i, so indexes 1, 15 and 7 stand for reds of 16, 240 and 112.
    // These values are followed through all the conversions below.
    b.SetPalette(MakeTestPalette([](int i) { return RGB(std::uint8_t(16 * i), 0, 0); }, 16));
    b.SetSize(3, 1);
    auto* row = static_cast<std::uint8_t*>(b.ScanLine(0));
    row[0] = 0x1F; // pixels 1 and 15
    row[1] = 0x70; // pixel 7
    b.SetPixelFormat(pf8bit);
    EXPECT_EQ(IndexAtTop(b, 0, 0), 1);
    EXPECT_EQ(IndexAtTop(b, 1, 0), 15);
    EXPECT_EQ(IndexAtTop(b, 2, 0), 7);
    EXPECT_EQ(b.Canvas()->Pixel(1, 0), RGB(240, 0, 0));
    // The old palette had 16 entries, so the ones added for 8 bits read as black.
    EXPECT_EQ(b.PaletteColors()[200], clBlack);

    // 8 bits to 24: the colours themselves.
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.Palette(), nullptr);
    EXPECT_EQ(b.Canvas()->Pixel(2, 0), RGB(112, 0, 0));

    // 24 bits with few colours back to 8: an exact palette.
    b.SetPixelFormat(pf8bit);
    // Colours are compared and not indexes, because the rebuilt palette may list the three colours
    // in another order.
    const TColor expected[] = {RGB(16, 0, 0), RGB(240, 0, 0), RGB(112, 0, 0)};
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Canvas()->Pixel(x, 0), expected[x]) << x;
}

// The red and green steps of 4 give each of the 64 x 64 pixels a colour of its own, far more than
// 256 entries can hold. The figure checked is the largest error in a single channel, so 16 means
// four steps.
TEST(Bitmap, ManyColoursReduceToANearPalette) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            b.Canvas()->SetPixel(x, y, RGB(std::uint8_t(4 * x), std::uint8_t(4 * y), 128));
    b.SetPixelFormat(pf8bit);
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            TColor c = b.Canvas()->Pixel(x, y);
            worst = std::max({worst, std::abs(GetRValue(c) - 4 * x), std::abs(GetGValue(c) - 4 * y),
                              std::abs(GetBValue(c) - 128)});
        }
    EXPECT_LE(worst, 16); // 4096 colours in 256 entries: at most a few steps off
}

TEST(Bitmap, AssignConvertsAGraphicOfAnotherFormat) {
    const LiveCounts start;
    {
        TBitmap b;
        MakeGrey8(b, 8, 2); // a palette and pixels, which the conversion replaces
        const TestPattern pattern(5, 3);
        b.Assign(&pattern);
        EXPECT_EQ(b.Width(), 5);
        EXPECT_EQ(b.Height(), 3);
        EXPECT_EQ(b.PixelFormat(), pf24bit);
        EXPECT_EQ(b.Palette(), nullptr);
        EXPECT_FALSE(b.Shared());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(b.Canvas()->Pixel(x, y), PatternColor(x, y)) << x << ", " << y;

        // Assigning a graphic without a size must clear the bitmap and not leave the last picture
        // in it.
        const TestPattern empty;
        b.Assign(&empty);
        EXPECT_TRUE(b.Empty());
    }
    EXPECT_EQ(LiveCounts{}, start); // the grey palette went with the picture it belonged to
}

// Two failures are tried on one bitmap, one during the conversion and one because the source is no
// graphic. The old picture may be released only once the new one is complete.
TEST(Bitmap, AssignThatFailsKeepsThePicture) {
    TBitmap b;
    MakeGrey8(b, 8, 2);
    const std::uint8_t* memory = b.PixelMemory();
    const TestPattern badSize(-1, 2); // its conversion fails half-way, at the bitmap's size
    EXPECT_THROW(b.Assign(&badSize), EInvalidGraphicOperation);
    TBrush notAGraphic;
    try {
        b.Assign(&notAGraphic);
        ADD_FAILURE() << "a brush was assigned to a bitmap";
    } catch (const Exception& e) {
        // A result of 0 from rfind with position 0 means that the message starts with this text;
        // what follows is left open.
        EXPECT_EQ(e.Message.rfind("Cannot assign a ", 0), 0u) << e.Message;
    }
    EXPECT_EQ(b.PixelMemory(), memory);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
}

class BitmapFiles : public FolderTest {};

// Red rises and blue falls along the palette, so exchanged channels would show. Rows of 5 pixels
// also bring padding into the file, and values that differ by row reveal a flipped picture.
TEST_F(BitmapFiles, SaveThenLoadGivesSizeFormatPaletteAndPixels) {
    TBitmap out;
    MakeGrey8(out, 5, 3);
    out.SetPalette(
        MakeTestPalette([](int i) { return RGB(std::uint8_t(i), 7, std::uint8_t(255 - i)); }));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            static_cast<std::uint8_t*>(out.ScanLine(y))[x] = std::uint8_t(40 * y + x);
    const std::string name = (dir / "p.bmp").string();
    out.SaveToFile(name);

    TBitmap in;
    in.SetSize(100, 100); // whatever it had before
    in.LoadFromFile(name);
    EXPECT_EQ(in.Width(), 5);
    EXPECT_EQ(in.Height(), 3);
    EXPECT_EQ(in.PixelFormat(), pf8bit);
    EXPECT_EQ(in.PaletteColors(), out.PaletteColors());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(IndexAtTop(in, x, y), 40 * y + x);
}

TEST_F(BitmapFiles, LoadErrorsKeepThePreviousPicture) {
    const std::string garbage = (dir / "garbage.bmp").string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadFromFile reads it.
    std::ofstream(garbage) << "not a bitmap at all";
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"missing.bmp", "Cannot open file missing.bmp"},
        {garbage, "Bitmap image is not valid"},
        {dir.string(), "Cannot open file " + dir.string()},
    };
    // The cases are a file that does not exist, one that opens but holds no bitmap, and a folder
    // in place of a file. Each gets a fresh bitmap whose memory must survive the failure.
    for (const Case& c : cases) {
        TBitmap b;
        MakeGrey8(b, 8, 2);
        const std::uint8_t* memory = b.PixelMemory();
        try {
            b.LoadFromFile(c.name);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
        }
        EXPECT_EQ(b.PixelMemory(), memory);
        EXPECT_EQ(b.Width(), 8);
    }
}

// Three pixels take 9 bytes in a row padded to 12. The last pixel of the second row is right only
// if the padding is counted, and its three different channels show their order.
TEST_F(BitmapFiles, TwentyFourBitRoundTrip) {
    TBitmap out;
    out.SetPixelFormat(pf24bit);
    out.SetSize(3, 2);
    out.Canvas()->SetPixel(0, 0, RGB(1, 2, 3));
    out.Canvas()->SetPixel(2, 1, RGB(250, 128, 7));
    const std::string name = (dir / "rgb.bmp").string();
    out.SaveToFile(name);
    TBitmap in;
    in.LoadFromFile(name);
    EXPECT_EQ(in.PixelFormat(), pf24bit);
    EXPECT_EQ(in.Canvas()->Pixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(in.Canvas()->Pixel(2, 1), RGB(250, 128, 7));
    EXPECT_EQ(in.Canvas()->Pixel(1, 0), clBlack);
}

} // namespace
