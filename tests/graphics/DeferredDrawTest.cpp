// Draws kept as indexes: a 32-bit bitmap that defers draws must read, change, copy and save
// after an 8-bit picture was drawn over the whole of it exactly as a bitmap that does not.
#include "GraphicsTestSupport.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ximage3;

namespace {

constexpr int kW = 9, kH = 7;

// Colours whose three bytes differ from each other and from entry to entry.
TColor Distinct(int i) {
    return RGB(std::uint8_t(i * 7 + 3), std::uint8_t(255 - i), std::uint8_t(i * 13 + 90));
}

// An 8-bit picture whose pixel (x, y) holds seed + 16 * y + x.
void MakePicture(TBitmap& b, int w, int h, int seed) {
    b.SetPixelFormat(pf8bit);
    b.SetPalette(MakeTestPalette(Distinct));
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<std::uint8_t*>(b.ScanLine(y))[x] = std::uint8_t(seed + 16 * y + x);
}

// Every pixel of a bitmap, top row first, read through its pixel memory.
std::vector<std::uint32_t> PixelsOf(const TBitmap& b) {
    std::vector<std::uint32_t> pixels;
    const int bpp = BitsPerPixel(b.PixelFormat()) / 8;
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* row =
            b.PixelMemory() + std::size_t(b.Height() - 1 - y) * std::size_t(b.Stride());
        for (int x = 0; x < b.Width() * bpp; x += bpp) {
            std::uint32_t p = 0;
            for (int k = 0; k < bpp; ++k) p |= std::uint32_t(row[x + k]) << (8 * k);
            pixels.push_back(p);
        }
    }
    return pixels;
}

// What follows the draw, and what it shows of the bitmap (or of what the bitmap went into).
struct After {
    const char* name;
    std::function<std::vector<std::uint32_t>(TBitmap&)> run;
};

const After kAfter[] = {
    {"pixel memory", [](TBitmap& b) { return PixelsOf(b); }},
    {"canvas pixels",
     [](TBitmap& b) {
         std::vector<std::uint32_t> seen;
         for (int y = 0; y < kH; ++y)
             for (int x = 0; x < kW; ++x) seen.push_back(b.Canvas()->Pixel(x, y));
         return seen;
     }},
    {"scan lines",
     [](TBitmap& b) {
         std::vector<std::uint32_t> seen;
         for (int y = 0; y < kH; ++y)
             for (int x = 0; x < kW; ++x)
                 seen.push_back(static_cast<const std::uint32_t*>(b.ScanLine(y))[x]);
         return seen;
     }},
    {"fill of a part",
     [](TBitmap& b) {
         b.Canvas()->Brush()->SetColor(clRed);
         b.Canvas()->FillRect({2, 1, 5, 4});
         return PixelsOf(b);
     }},
    {"one pixel set",
     [](TBitmap& b) {
         b.Canvas()->SetPixel(8, 6, clBlue);
         return PixelsOf(b);
     }},
    {"a draw over a part",
     [](TBitmap& b) {
         TBitmap small;
         MakePicture(small, 3, 2, 200);
         b.Canvas()->Draw(5, 4, &small);
         return PixelsOf(b);
     }},
    {"another draw over the whole",
     [](TBitmap& b) {
         TBitmap next;
         MakePicture(next, kW, kH, 100);
         b.Canvas()->Draw(0, 0, &next);
         return PixelsOf(b);
     }},
    {"drawn onto another bitmap",
     [](TBitmap& b) {
         TBitmap other;
         other.SetSize(kW + 2, kH);
         other.Canvas()->Draw(2, 0, &b);
         return PixelsOf(other);
     }},
    {"assigned to another bitmap",
     [](TBitmap& b) {
         TBitmap other;
         other.Assign(&b);
         return PixelsOf(other);
     }},
    {"made larger",
     [](TBitmap& b) {
         b.SetSize(kW + 3, kH + 1);
         return PixelsOf(b);
     }},
    {"made 24-bit",
     [](TBitmap& b) {
         b.SetPixelFormat(pf24bit);
         return PixelsOf(b);
     }},
    {"saved and read back",
     [](TBitmap& b) {
         const auto name = std::filesystem::temp_directory_path() /
                           ("deferred-draw-" + std::to_string(::getpid()) + ".bmp");
         b.SaveToFile(name.string());
         TBitmap read;
         read.LoadFromFile(name.string());
         std::filesystem::remove(name);
         return PixelsOf(read);
     }},
};

// The draw over the whole: a picture of the bitmap's size at its corner, and a larger one
// placed so that the bitmap shows a window inside it.
struct Over {
    const char* name;
    int width, height, x, y;
};
const Over kOver[] = {{"same size", kW, kH, 0, 0}, {"larger, offset", kW + 5, kH + 4, -3, -2}};

TEST(DeferredDraw, ReadsChangesAndCopiesAsWithoutIt) {
    for (const Over& over : kOver) {
        for (const After& after : kAfter) {
            SCOPED_TRACE(std::string(over.name) + ", then " + after.name);
            TBitmap picture;
            MakePicture(picture, over.width, over.height, 1);
            std::vector<std::uint32_t> shown[2];
            for (bool defer : {false, true}) {
                TBitmap target;
                target.SetSize(kW, kH);
                target.SetDeferDraws(defer);
                target.Canvas()->Draw(over.x, over.y, &picture);
                EXPECT_EQ(BitmapAccess::DeferredDraw(target) != nullptr, defer);
                shown[defer] = after.run(target);
            }
            EXPECT_EQ(shown[true], shown[false]);
        }
    }
}

// The kept indexes are the picture's window and its colours, as the display expands them.
TEST(DeferredDraw, KeepsTheWindowOfThePictureAndItsColours) {
    TBitmap picture;
    MakePicture(picture, kW + 5, kH + 4, 1);
    TBitmap target;
    target.SetSize(kW, kH);
    target.SetDeferDraws(true);
    int changes = 0;
    target.Canvas()->OnChange = [&] { ++changes; };
    target.Canvas()->Draw(-3, -2, &picture);
    EXPECT_EQ(changes, 1);
    const DeferredIndexes* kept = BitmapAccess::DeferredDraw(target);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->indexes.size(), std::size_t(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(kept->indexes[std::size_t(y * kW + x)], 1 + 16 * (y + 2) + (x + 3))
                << x << ", " << y;
    for (int i = 0; i < 256; ++i) {
        const TColor c = Distinct(i);
        EXPECT_EQ(kept->table[i], 0xFF000000u | GetBValue(c) | GetGValue(c) << 8 |
                                      std::uint32_t(GetRValue(c)) << 16);
    }
    // Once the pixels are read, the memory holds them and nothing is kept.
    target.PixelMemory();
    EXPECT_EQ(BitmapAccess::DeferredDraw(target), nullptr);
}

// Only a draw of an 8-bit picture that covers every pixel is kept.
TEST(DeferredDraw, OtherDrawsGoStraightToThePixels) {
    struct Case {
        const char* name;
        TPixelFormat format;
        int width, height, x, y;
    } cases[] = {
        {"a part", pf8bit, kW, kH, 1, 0},
        {"a 4-bit picture", pf4bit, kW, kH, 0, 0},
        {"a 24-bit picture", pf24bit, kW, kH, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap picture;
        MakePicture(picture, c.width, c.height, 1);
        picture.SetPixelFormat(c.format);
        TBitmap target;
        target.SetSize(kW, kH);
        target.SetDeferDraws(true);
        target.Canvas()->Draw(c.x, c.y, &picture);
        EXPECT_EQ(BitmapAccess::DeferredDraw(target), nullptr);
    }
}

// A draw on a bitmap that shares its picture leaves the other bitmap's pixels alone, and a
// bitmap that takes a picture with a draw still kept reads the draw.
TEST(DeferredDraw, SharedPicturesStayApart) {
    TBitmap first, second;
    MakePicture(first, kW, kH, 1);
    MakePicture(second, kW, kH, 50);

    TBitmap shown;
    shown.SetSize(kW, kH);
    shown.SetDeferDraws(true);
    TBitmap copy;
    copy.Assign(&shown);
    const std::vector<std::uint32_t> before = PixelsOf(copy);
    shown.Canvas()->Draw(0, 0, &first);
    EXPECT_EQ(PixelsOf(copy), before);

    TBitmap expected;
    expected.SetSize(kW, kH);
    expected.Canvas()->Draw(0, 0, &first);
    TBitmap later;
    later.Assign(&shown);
    shown.Canvas()->Draw(0, 0, &second); // the shared picture with the first draw stays
    EXPECT_EQ(PixelsOf(later), PixelsOf(expected));
}

} // namespace
