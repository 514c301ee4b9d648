// What every library-backed format shares (TImageGraphic): the picture it decodes becomes a
// bitmap with its indexes, palette and colours, alpha composed onto the background; a bitmap
// becomes a picture for its writer; a fault while reading names the file and keeps the picture;
// reading reports its progress from start to end.
#include "platform/core/Exception.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ximage3;

using imaging::DecodedImage;
using imaging::Layout;

namespace {

// A format whose "file" is a picture handed to it beforehand: what Decode returns or throws is
// the test's to choose.
class HandedPicture : public TImageGraphic {
public:
    DecodedImage next;          // what the next read decodes to
    std::string fault;          // when set, the read raises EInvalidGraphic with this reason
    mutable DecodedImage saved; // what the last write was given

protected:
    const char* FormatName() const override { return "Handed"; }
    DecodedImage Decode(std::span<const std::uint8_t>, const imaging::DecodeLimits&,
                        const imaging::ProgressFn& progress) const override {
        progress(50);
        if (!fault.empty()) throw EInvalidGraphic(fault);
        return next;
    }
    std::vector<std::uint8_t> Encode(const DecodedImage& image,
                                     const imaging::ProgressFn&) const override {
        saved = image;
        return {1, 2, 3};
    }
};

DecodedImage Picture(int width, int height, Layout layout, std::vector<std::uint8_t> pixels,
                     std::vector<imaging::PaletteEntry> palette = {}) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    image.pixels = std::move(pixels);
    image.palette = std::move(palette);
    return image;
}

std::vector<std::uint8_t> Bytes(TBitmap& bitmap, int top, int count) {
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(top));
    return {row, row + count};
}

const std::vector<std::uint8_t> NoBytes;

} // namespace

TEST(ImageGraphic, APalettePictureBecomesAn8BitBitmapWithItsIndexesAndPalette) {
    HandedPicture graphic;
    graphic.SetImage(Picture(3, 2, Layout::Indexed8, {2, 0, 1, 1, 2, 0},
                             {{255, 0, 0}, {0, 255, 0}, {0, 0, 255, 0}}));
    TBitmap bitmap;
    bitmap.Assign(&graphic);
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(GetPaletteEntries(bitmap.Palette(), 0, 256, nullptr), 3u);
    EXPECT_EQ(bitmap.PaletteColors()[0], RGB(255, 0, 0));
    EXPECT_EQ(bitmap.PaletteColors()[2], RGB(0, 0, 255)); // alpha plays no part in the palette
    EXPECT_EQ(Bytes(bitmap, 0, 3), (std::vector<std::uint8_t>{2, 0, 1}));
    EXPECT_EQ(Bytes(bitmap, 1, 3), (std::vector<std::uint8_t>{1, 2, 0}));
}

TEST(ImageGraphic, TrueColourBecomesBlueGreenRedAndAlphaIsComposedOntoTheBackground) {
    HandedPicture graphic;
    graphic.SetImage(Picture(1, 1, Layout::Rgb24, {10, 20, 30}));
    TBitmap bitmap;
    bitmap.Assign(&graphic);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(Bytes(bitmap, 0, 3), (std::vector<std::uint8_t>{30, 20, 10}));

    // Opaque, half and fully transparent pixels of the same colour; then one whose composed
    // channels lie just past half-way between two values: rounded up, where truncation would
    // give one less.
    graphic.SetImage(Picture(4, 1, Layout::Rgba32,
                             {200, 100, 0, 255, 200, 100, 0, 128, 200, 100, 0, 0, 1, 2, 3, 128}));
    struct Case {
        TColor background;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {clWhite,
         {0, 100, 200, 0xFF, 127, 177, 227, 0xFF, 255, 255, 255, 0xFF, 129, 128, 128, 0xFF}},
        {clBlack, {0, 100, 200, 0xFF, 0, 50, 100, 0xFF, 0, 0, 0, 0xFF, 2, 1, 1, 0xFF}},
        // Each channel over its own channel of the background: red and blue swapped would show.
        {RGB(0, 50, 100),
         {0, 100, 200, 0xFF, 50, 75, 100, 0xFF, 100, 50, 0, 0xFF, 51, 26, 1, 0xFF}},
    };
    for (const Case& c : cases) {
        graphic.SetBackgroundColor(c.background);
        bitmap.Assign(&graphic);
        EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
        EXPECT_EQ(Bytes(bitmap, 0, 16), c.expected) << "background " << c.background;
    }
}

TEST(ImageGraphic, ABitmapBecomesAPictureForTheWriter) {
    struct Case {
        TPixelFormat format;
        Layout layout;
    };
    for (const Case c : {Case{pf1bit, Layout::Indexed8}, Case{pf4bit, Layout::Indexed8},
                         Case{pf8bit, Layout::Indexed8}, Case{pf24bit, Layout::Rgb24},
                         Case{pf32bit, Layout::Rgb24}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(9, 2);
        if (c.format <= pf8bit) {
            // Index 1 at (0, 0) and (8, 1); the palette of a fresh bitmap has the format's
            // entries.
            auto* top = static_cast<std::uint8_t*>(bitmap.ScanLine(0));
            auto* bottom = static_cast<std::uint8_t*>(bitmap.ScanLine(1));
            if (c.format == pf1bit) top[0] = 0x80, bottom[1] = 0x80;
            if (c.format == pf4bit) top[0] = 0x10, bottom[4] = 0x10;
            if (c.format == pf8bit) top[0] = 1, bottom[8] = 1;
        } else {
            auto* top = static_cast<std::uint8_t*>(bitmap.ScanLine(0));
            top[0] = 30, top[1] = 20, top[2] = 10; // blue, green, red
        }
        HandedPicture graphic;
        graphic.Assign(&bitmap);
        const DecodedImage& image = graphic.Image();
        ASSERT_EQ(image.layout, c.layout) << "format " << c.format;
        ASSERT_EQ(image.width, 9);
        ASSERT_EQ(image.height, 2);
        if (c.layout == Layout::Indexed8) {
            EXPECT_EQ(image.palette.size(), GetPaletteEntries(bitmap.Palette(), 0, 256, nullptr));
            std::vector<std::uint8_t> expected(18, 0);
            expected[0] = expected[17] = 1;
            EXPECT_EQ(image.pixels, expected) << "format " << c.format;
        } else {
            EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.begin() + 6),
                      (std::vector<std::uint8_t>{10, 20, 30, 0, 0, 0}));
        }
    }
}

TEST(ImageGraphic, AFaultWhileReadingNamesTheFileAndKeepsThePicture) {
    HandedPicture graphic;
    graphic.SetImage(Picture(1, 1, Layout::Rgb24, {1, 2, 3}));
    const std::vector<std::uint8_t> file{0};

    struct Case {
        const char* what;
        std::string fault;
        DecodedImage decoded;
        std::string reason;
    };
    const Case cases[] = {
        {"the reader's fault", "truncated", Picture(2, 1, Layout::Rgb24, {0, 0, 0, 0, 0, 0}),
         "truncated"},
        {"an index past the palette", "", Picture(1, 1, Layout::Indexed8, {1}, {{0, 0, 0}}),
         "Pixel index outside the palette"},
        {"too few pixel bytes", "", Picture(2, 2, Layout::Rgb24, {0, 0, 0}),
         "Picture pixels do not fit its size"},
    };
    for (const Case& c : cases) {
        graphic.fault = c.fault;
        graphic.next = c.decoded;
        try {
            graphic.LoadFromBytes(file, "pictures/holiday.handed");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.FileName, "pictures/holiday.handed") << c.what;
            EXPECT_EQ(e.Reason, c.reason) << c.what;
            EXPECT_EQ(e.Message,
                      "pictures/holiday.handed is not a valid Handed picture: " + c.reason);
        }
        EXPECT_EQ(graphic.Image().pixels, (std::vector<std::uint8_t>{1, 2, 3})) << c.what;
    }
}

TEST(ImageGraphic, ReadingReportsItsProgressFromStartToEnd) {
    HandedPicture graphic;
    graphic.next = Picture(1, 1, Layout::Rgb24, {1, 2, 3});
    std::vector<std::pair<TProgressStage, int>> seen;
    graphic.OnProgress = [&](TObject* sender, TProgressStage stage, std::uint8_t percent, bool,
                             const TRect&, const std::string& message) {
        EXPECT_EQ(sender, &graphic);
        EXPECT_EQ(message, "Reading");
        seen.emplace_back(stage, percent);
    };
    graphic.LoadFromBytes(std::vector<std::uint8_t>{0}, "a");
    const std::vector<std::pair<TProgressStage, int>> expected{
        {psStarting, 0}, {psRunning, 50}, {psEnding, 100}};
    EXPECT_EQ(seen, expected);

    // A failed read ends its progress too, so that a progress bar does not stay up.
    seen.clear();
    graphic.fault = "corrupt";
    EXPECT_THROW(graphic.LoadFromBytes(std::vector<std::uint8_t>{0}, "a"), EInvalidGraphic);
    EXPECT_EQ(seen, expected);
}

TEST(ImageGraphic, AnEmptyPictureCannotBeSavedAndAnInconsistentOneCannotBeSet) {
    HandedPicture graphic;
    EXPECT_THROW(graphic.SaveToFile("never-written.handed"), EInvalidGraphicOperation);
    EXPECT_THROW(graphic.SetImage(Picture(1, 1, Layout::Indexed8, {0})),
                 EInvalidGraphicOperation); // a palette picture without palette
    EXPECT_THROW(graphic.SetImage(Picture(-1, 1, Layout::Rgb24, NoBytes)),
                 EInvalidGraphicOperation);
    EXPECT_TRUE(graphic.Empty());
}
