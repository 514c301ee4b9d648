// Icons and cursors: bitmap entries at each depth with their masks, PNG entries, the largest
// entry chosen, the writer's round trip, the faults and limits the reader refuses.
#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/IcoCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TIconImage.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/imaging/IcoBuilder.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::Layout;
using imaging::PaletteEntry;
using imagingtest::Bytes;

using imagingtest::BitmapData;
using imagingtest::BitmapEntry;
using imagingtest::Icon;
using imagingtest::IconOf;

// Both entries carry alpha 255 although BitmapData writes 0 as the fourth byte of each table
// entry: the decoded palettes are compared with this one, so the reader must return bitmap colours
// as opaque.
const std::vector<PaletteEntry> kTwo = {{10, 20, 30, 255}, {200, 100, 50, 255}};
// Red climbs, green falls and blue climbs by three, so each index has its own colour and a swapped
// channel shows. Blue wraps at 256: entry 200 is {200, 55, 88}, because 600 - 512 = 88. The RGBA
// case with a full table expects exactly these values. Beyond 256 entries the colours would
// repeat.
std::vector<PaletteEntry> Table(int n) {
    std::vector<PaletteEntry> t;
    for (int i = 0; i < n; ++i)
        t.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), 255});
    return t;
}

// One icon file and everything its decoding must give. The palette stays empty for the layouts
// without indexes, and a case that expects no transparent entry says -1.
struct DecodeCase {
    const char* name;
    Bytes file;
    Layout layout;
    int width, height;
    std::vector<PaletteEntry> palette; // Indexed8
    int transparentIndex;
    // Rows run top first with no padding: one index a pixel for Indexed8, three bytes in red,
    // green, blue order for Rgb24, and a fourth for alpha in Rgba32.
    std::vector<int> pixels; // the bytes of the decoded picture
};
// GoogleTest finds this by the argument's type when it prints a parameter; without it a failing
// case would be shown as a dump of the struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class IcoEntries : public ::testing::TestWithParam<DecodeCase> {};

// Runs once for each DecodeCase, with default limits and an empty third argument. The layout is
// asserted before the rest because it decides what the palette and the pixel bytes mean; with a
// wrong one the later comparisons would only add noise.
TEST_P(IcoEntries, ReadAsTheEntrySays) {
    const DecodeCase& c = GetParam();
    const DecodedImage image = imaging::DecodeIco(c.file, {}, {});
    ASSERT_EQ(image.layout, c.layout);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.palette, c.palette);
    EXPECT_EQ(image.transparentIndex, c.transparentIndex);
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), c.pixels);
}

// The palette expected when a mask hides pixels: one clear entry goes at the end, and the hidden
// pixels point to it. With kTwo the new index is 2, so the row 1, 0, 1 under the mask 0, 1, 0
// decodes to 1, 2, 1. The argument is a copy, so the shared tables stay as they are.
std::vector<PaletteEntry> WithClear(std::vector<PaletteEntry> palette) {
    palette.push_back({0, 0, 0, 0});
    return palette;
}

// Uses all five indexes of its palette at least once, in rows of three, an odd width that needs
// padding in a bitmap but none here. It serves as the PNG entry, as the source of a round trip and
// as the PNG that gets cut short.
DecodedImage PalettePicture() {
    DecodedImage image{.width = 3, .height = 2, .layout = Layout::Indexed8, .palette = Table(5)};
    image.pixels = {0, 1, 2, 3, 4, 0};
    return image;
}

// In bits1_masked the row 1, 0, 1 packs to 0xA0 and three zero bytes, and its mask row to 0x40. In
// largest_entry_is_png the 3 x 2 entry claims only 8 bits yet must win over the 2 x 2 one claiming
// 32, so size outranks depth. The last argument names the tests; GoogleTest accepts only letters,
// digits and underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(
    Depths, IcoEntries,
    ::testing::Values(
        // Three pixels a row: each row padded to four bytes, the mask's too.
        DecodeCase{"bits1_masked",
                   IconOf({.width = 3,
                           .height = 2,
                           .bits = 1,
                           .table = kTwo,
                           .pixels = {1, 0, 1, 0, 0, 1},
                           .mask = {0, 1, 0, 0, 0, 1}}),
                   Layout::Indexed8,
                   3,
                   2,
                   WithClear(kTwo),
                   2,
                   {1, 2, 1, 0, 0, 2}},
        DecodeCase{"bits4_opaque",
                   IconOf({.width = 3,
                           .height = 1,
                           .bits = 4,
                           .table = Table(16),
                           .pixels = {15, 0, 9},
                           .mask = {0, 0, 0}}),
                   Layout::Indexed8,
                   3,
                   1,
                   Table(16),
                   -1,
                   {15, 0, 9}},
        // A table shorter than the depth allows is kept as it is.
        DecodeCase{"bits8_short_table",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 8,
                           .table = Table(3),
                           .pixels = {2, 1},
                           .mask = {0, 0}}),
                   Layout::Indexed8,
                   2,
                   1,
                   Table(3),
                   -1,
                   {2, 1}},
        // A full palette has no room for the mask's entry: the picture becomes RGBA.
        DecodeCase{"bits8_full_table_masked",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 8,
                           .table = Table(256),
                           .pixels = {7, 200},
                           .mask = {0, 1}}),
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   -1,
                   {7, 248, 21, 255, 200, 55, 88, 0}},
        DecodeCase{"bits24_opaque",
                   IconOf({.width = 1,
                           .height = 2,
                           .bits = 24,
                           .pixels = {0x102030, 0xA0B0C0},
                           .mask = {0, 0}}),
                   Layout::Rgb24,
                   1,
                   2,
                   {},
                   -1,
                   {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}},
        DecodeCase{"bits24_masked",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 24,
                           .pixels = {0x102030, 0xA0B0C0},
                           .mask = {1, 0}}),
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   -1,
                   {0x10, 0x20, 0x30, 0, 0xA0, 0xB0, 0xC0, 255}},
        // Alpha counts over the mask...
        DecodeCase{"bits32_alpha",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 32,
                           .pixels = {0x80102030, 0xFFA0B0C0},
                           .mask = {1, 1}}),
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   -1,
                   {0x10, 0x20, 0x30, 0x80, 0xA0, 0xB0, 0xC0, 255}},
        // ... unless every pixel's alpha is 0, as older writers leave it.
        DecodeCase{"bits32_no_alpha",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 32,
                           .pixels = {0x102030, 0xA0B0C0},
                           .mask = {0, 1}}),
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   -1,
                   {0x10, 0x20, 0x30, 255, 0xA0, 0xB0, 0xC0, 0}},
        DecodeCase{"mask_left_out",
                   IconOf({.width = 2, .height = 1, .bits = 8, .table = kTwo, .pixels = {1, 0}}),
                   Layout::Indexed8,
                   2,
                   1,
                   kTwo,
                   -1,
                   {1, 0}},
        DecodeCase{"cursor",
                   IconOf({.width = 2,
                           .height = 1,
                           .bits = 1,
                           .table = kTwo,
                           .pixels = {0, 1},
                           .mask = {0, 0}},
                          2),
                   Layout::Indexed8,
                   2,
                   1,
                   kTwo,
                   -1,
                   {0, 1}},
        // The largest entry, then the deepest, whatever their order.
        DecodeCase{"largest_entry_is_png",
                   Icon({{1, 1, 32, BitmapData({.bits = 24, .pixels = {1}, .mask = {0}})},
                         {3, 2, 8, imaging::EncodePng(PalettePicture(), {})},
                         {2, 2, 32,
                          BitmapData({.width = 2,
                                      .height = 2,
                                      .bits = 24,
                                      .pixels = {1, 2, 3, 4},
                                      .mask = {0, 0, 0, 0}})}}),
                   Layout::Indexed8,
                   3,
                   2,
                   Table(5),
                   -1,
                   {0, 1, 2, 3, 4, 0}},
        DecodeCase{"deepest_of_one_size",
                   Icon({{1, 1, 24, BitmapData({.bits = 24, .pixels = {0x010203}, .mask = {0}})},
                         {1, 1, 8, BitmapData({.table = kTwo, .pixels = {1}, .mask = {0}})}}),
                   Layout::Rgb24,
                   1,
                   1,
                   {},
                   -1,
                   {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// 256 pixels a side is written as 0 in the directory and read back.
TEST(IcoRoundTrip, PalettesAndAlphaReadBackEqual) {
    // The palette is compared as well as the indexes: a writer that reordered or padded the five
    // entries could still show the right colours, but would fail here.
    const DecodedImage palette = PalettePicture();
    const DecodedImage back = imaging::DecodeIco(imaging::EncodeIco(palette, {}), {}, {});
    EXPECT_EQ(back.palette, palette.palette);
    EXPECT_EQ(back.pixels, palette.pixels);

    DecodedImage rgba{.width = 256, .height = 256, .layout = Layout::Rgba32};
    // A row is 1024 bytes, and 7 * 1024 is a multiple of 256, so i * 7 alone would make all rows
    // alike. Adding the row number i / 1024 shifts each row by one, which lets a flipped or
    // misplaced row show up.
    for (int i = 0; i < 256 * 256 * 4; ++i) rgba.pixels.push_back(std::uint8_t(i * 7 + i / 1024));
    const Bytes file = imaging::EncodeIco(rgba, {});
    // Bytes 6 and 7 are the width and height of the first directory entry, right after the
    // six-byte header. One byte cannot hold 256, so it is stored as 0.
    EXPECT_EQ(file[6], 0);
    EXPECT_EQ(file[7], 0);
    const DecodedImage wide = imaging::DecodeIco(file, {}, {});
    EXPECT_EQ(wide.layout, Layout::Rgba32);
    EXPECT_EQ(wide.pixels, rgba.pixels);
}

TEST(IcoEncode, RefusesPicturesAnIconCannotHold) {
    EXPECT_THROW(imaging::EncodeIco(DecodedImage{}, {}), EInvalidGraphicOperation);
    // One pixel too wide and only one high, so the width alone breaks the limit. The pixel buffer
    // is given its proper 257 * 3 bytes, which leaves the size as the only reason to refuse.
    DecodedImage wide{.width = 257, .height = 1, .layout = Layout::Rgb24};
    wide.pixels.resize(257 * 3);
    try {
        imaging::EncodeIco(wide, {});
        ADD_FAILURE() << "written";
    } catch (const EInvalidGraphicOperation& e) {
        // The message has to state both the limit and the actual size; the type of the exception
        // alone would not tell this refusal from that of the empty picture above.
        EXPECT_NE(e.Message.find("at most 256 x 256 pixels, not 257 x 1"), std::string::npos);
    }
}

// The fault cases patch this file by offset, so its shape matters: 6 bytes of header, 16 of
// directory entry, then the bitmap header at 22, with the width at 22 + 4 and the doubled height
// at 22 + 8. The whole file is 86 bytes. A second entry would move all of these.
Bytes GoodIcon() {
    return IconOf({.width = 2,
                   .height = 2,
                   .bits = 8,
                   .table = kTwo,
                   .pixels = {0, 1, 1, 0},
                   .mask = {0, 0, 0, 0}});
}

using imagingtest::FaultCase;

class IcoFaults : public imagingtest::FaultFiles {};

// The good icon is loaded first, so that there is a picture to keep when the faulty file is
// refused.
TEST_P(IcoFaults, RaiseInvalidGraphicAndKeepThePicture) {
    ExpectRefused(GoodIcon(), ".ico");
}

// Fields a case does not name keep BitmapEntry's defaults, so most cases describe a single pixel
// of 8 bits.
Bytes WithEntry(BitmapEntry e) {
    return IconOf(e);
}

// Each lambda captures nothing, which is what lets it convert to the plain function pointer in
// FaultCase. The file is therefore built when its test runs.
INSTANTIATE_TEST_SUITE_P(
    Files, IcoFaults,
    ::testing::Values(
        FaultCase{"directory_cut_short",
                  [] {
                      // The count sits at offset 4, low byte first. Nine entries would need 6 + 16
                      // * 9 = 150 bytes, while the file is cut to 38, room for two.
                      Bytes f = Icon({{1, 1, 8, BitmapData({.table = kTwo, .pixels = {0}})}});
                      f[4] = 9; // nine entries claimed
                      f.resize(6 + 16 * 2);
                      return f;
                  },
                  "directory of 9 entries is cut short"},
        FaultCase{"entry_outside_file",
                  [] {
                      Bytes f = GoodIcon();
                      // Byte 18 is the low byte of the entry's data offset, which was 22. It
                      // becomes 240, past the end of the 86-byte file.
                      f[18] = 0xF0; // offset far past the end
                      return f;
                  },
                  "entry 1 lies outside the file"},
        FaultCase{"header_cut_short",
                  [] {
                      // Twenty bytes, each with the value 40: half the length of the 40-byte
                      // header that a bitmap entry starts with.
                      return Icon({{1, 1, 8, Bytes(20, 40)}});
                  },
                  "header is cut short"},
        FaultCase{"bits16", [] { return WithEntry({.bits = 16, .pixels = {1}, .mask = {0}}); },
                  "16 bits a pixel"},
        FaultCase{
            "compressed",
            [] { return WithEntry({.table = kTwo, .pixels = {1}, .mask = {0}, .compression = 1}); },
            "compressed"},
        FaultCase{"odd_height",
                  [] {
                      Bytes f = GoodIcon();
                      // The stored height counts the colour rows and the mask rows together, 4 for
                      // this icon of two rows. An odd 3 cannot be split into two equal halves.
                      f[22 + 8] = 3;
                      return f;
                  },
                  "size is not valid"},
        FaultCase{"pixels_end_early",
                  [] {
                      Bytes data = BitmapData({.width = 4,
                                               .height = 4,
                                               .table = kTwo,
                                               .pixels = std::vector<std::uint32_t>(16, 1)});
                      // The data is 40 bytes of header, 8 of table and 16 of pixels, with no mask
                      // behind them. Taking 5 away leaves 11 of the 16 pixel bytes, so the cut
                      // surely falls in the pixels.
                      data.resize(data.size() - 5);
                      return Icon({{4, 4, 8, data}});
                  },
                  "pixels end early"},
        FaultCase{"index_outside_table",
                  [] { return WithEntry({.table = kTwo, .pixels = {2}, .mask = {0}}); },
                  "outside the colour table"},
        FaultCase{"over_side_limit",
                  [] {
                      Bytes f = GoodIcon();
                      // 40000 is 0x9C40, stored low byte first. The height stays at the stored 4,
                      // which the reader halves, hence the 2 in the expected reason.
                      f[22 + 4] = 0x40, f[22 + 5] = 0x9C; // 40000 wide
                      return f;
                  },
                  "larger than the limit: 40000 x 2"},
        FaultCase{"png_entry_corrupt",
                  [] {
                      Bytes png = imaging::EncodePng(PalettePicture(), {});
                      // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also damages
                      // the chunk before it. The signature at the start remains.
                      png.resize(png.size() - 20);
                      return Icon({{3, 2, 8, png}});
                  },
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

class IcoGraphic : public imagingtest::FormatFiles {};

// An entry's header claiming a bomb is refused from it, nothing of its size allocated.
TEST_F(IcoGraphic, LimitsAreCheckedFromTheEntry) {
    Bytes f = GoodIcon();
    // 30000 is 0x7530 and the doubled height 60000 is 0xEA60, both low byte first. The two upper
    // bytes of each field are already 0.
    f[22 + 4] = 0x30, f[22 + 5] = 0x75; // 30000 x 30000
    f[22 + 8] = 0x60, f[22 + 9] = 0xEA;
    // The pixels would end early too: the size is what is refused first.
    ExpectBombRefused("bomb.ico", f);
    TPicture picture;
    const std::string ten =
        Write("ten.ico", IconOf({.width = 10,
                                 .height = 10,
                                 .bits = 24,
                                 .pixels = std::vector<std::uint32_t>(100, 0x123456),
                                 .mask = std::vector<int>(100, 0)}));
    // The picture has 10 * 10 = 100 pixels: a limit of 99 refuses it and a limit of 100 lets it
    // in, so the bound is inclusive. The same TPicture is used for both, which also shows that it
    // can still load after a refusal.
    picture.Limits.MaxPixels = 99;
    EXPECT_THROW(picture.LoadFromFile(ten), EPictureTooLarge);
    picture.Limits.MaxPixels = 100;
    picture.LoadFromFile(ten);
    EXPECT_NE(dynamic_cast<TIconImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 10);
}

} // namespace
