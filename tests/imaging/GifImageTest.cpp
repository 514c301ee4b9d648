// GIF pictures: the first frame on its logical screen with its colour map and transparent
// index, interlaced frames, the writer's round trip, the faults and limits the reader refuses;
// and TPicture telling PNG from GIF by content.
#include "platform/core/Exception.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TPngImage.h"
#include "tests/imaging/GifBuilder.h"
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

using imagingtest::BuildGif;
using imagingtest::GifParts;

// Flat r, g, b triples: black, red, green and blue at indexes 0 to 3. The fault cases further down
// cut this map out of the file by byte offset and count on its four colours taking 12 bytes, so a
// change of length here has to be followed there.
const std::vector<int> kGlobal = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
// Two greys that kGlobal lacks, so a palette taken from the wrong map cannot compare equal.
const std::vector<int> kLocal = {9, 9, 9, 8, 8, 8};

// Groups the flat triples into the palette a reader is expected to return. The transparent entry
// keeps its colour and gets alpha 0, the others 255; the default of -1 matches no index and leaves
// the whole map opaque.
std::vector<PaletteEntry> Entries(const std::vector<int>& rgb, int transparent = -1) {
    std::vector<PaletteEntry> entries;
    // Testing i + 2 rather than i keeps the third read in range when the length is not a multiple
    // of three, and an empty list gives an empty palette.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        entries.push_back({std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2]),
                           std::uint8_t(int(i / 3) == transparent ? 0 : 255)});
    return entries;
}

// A file to build and the picture expected from it. Width, height and pixels describe the decoded
// picture, which can be larger than the frame; pixels are palette indexes, row by row from the
// top.
struct DecodeCase {
    const char* name;
    GifParts parts;
    int width, height;
    std::vector<PaletteEntry> palette;
    int transparentIndex;
    std::vector<int> pixels;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase; otherwise a failure prints the parameter as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class GifFrames : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(GifFrames, FirstFrameOnTheScreen) {
    const DecodeCase& c = GetParam();
    const DecodedImage image = imaging::DecodeGif(BuildGif(c.parts), {}, {});
    // Stops here on another layout, since the palette and index checks below mean something only
    // for one byte per pixel.
    ASSERT_EQ(image.layout, Layout::Indexed8);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.palette, c.palette);
    EXPECT_EQ(image.transparentIndex, c.transparentIndex);
    // The bytes are widened to int to match the type of the expected list.
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), c.pixels);
}

// The leading numbers of each file are screen width, screen height and background index. In
// frame_past_screen a 2 x 2 frame at left 1 on a 2 x 1 screen gives max(2, 1 + 2) = 3 by max(1, 0
// + 2) = 2, and the uncovered left column takes background index 0: 0 1 2 / 0 3 1. The interlaced
// case has ten rows so that each of GIF's four passes holds at least one, the first holding rows 0
// and 8.
INSTANTIATE_TEST_SUITE_P(
    Files, GifFrames,
    ::testing::Values(
        DecodeCase{"global_map",
                   {3, 2, 0, kGlobal, {{.width = 3, .height = 2, .pixels = {0, 1, 2, 3, 2, 1}}}},
                   3,
                   2,
                   Entries(kGlobal),
                   -1,
                   {0, 1, 2, 3, 2, 1}},
        DecodeCase{
            "local_map_first",
            {2, 1, 0, kGlobal, {{.width = 2, .height = 1, .localMap = kLocal, .pixels = {1, 0}}}},
            2,
            1,
            Entries(kLocal),
            -1,
            {1, 0}},
        DecodeCase{
            "transparent_index",
            {2, 1, 0, kGlobal, {{.width = 2, .height = 1, .transparent = 2, .pixels = {2, 3}}}},
            2,
            1,
            Entries(kGlobal, 2),
            2,
            {2, 3}},
        // Outside the frame: the background index, or the transparent one when there is one.
        DecodeCase{
            "frame_on_background",
            {4, 3, 3, kGlobal, {{.left = 1, .top = 1, .width = 2, .height = 1, .pixels = {1, 2}}}},
            4,
            3,
            Entries(kGlobal),
            -1,
            {3, 3, 3, 3, 3, 1, 2, 3, 3, 3, 3, 3}},
        DecodeCase{
            "frame_on_transparent",
            {3,
             2,
             3,
             kGlobal,
             {{.left = 2, .top = 0, .width = 1, .height = 2, .transparent = 0, .pixels = {1, 2}}}},
            3,
            2,
            Entries(kGlobal, 0),
            0,
            {0, 0, 1, 0, 0, 2}},
        // A frame reaching past the screen widens the picture.
        DecodeCase{"frame_past_screen",
                   {2,
                    1,
                    0,
                    kGlobal,
                    {{.left = 1, .top = 0, .width = 2, .height = 2, .pixels = {1, 2, 3, 1}}}},
                   3,
                   2,
                   Entries(kGlobal),
                   -1,
                   {0, 1, 2, 0, 3, 1}},
        DecodeCase{"interlaced",
                   {1,
                    10,
                    0,
                    kGlobal,
                    {{.width = 1,
                      .height = 10,
                      .interlaced = true,
                      .pixels = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}}}},
                   1,
                   10,
                   Entries(kGlobal),
                   -1,
                   {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
        DecodeCase{"second_frame_ignored",
                   {2,
                    1,
                    0,
                    kGlobal,
                    {{.width = 2, .height = 1, .pixels = {1, 1}},
                     {.width = 2, .height = 1, .localMap = kLocal, .pixels = {0, 0}}}},
                   2,
                   1,
                   Entries(kGlobal),
                   -1,
                   {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase {
    int entries;
    std::size_t mapEntries; // the colour map written: a power of two
    int transparentIndex;
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.entries << " entries";
}

class GifRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The indexes read back equal; the palette comes back padded with black to the map's size.
TEST_P(GifRoundTrip, PalettePictureReadsBackEqual) {
    const RoundTripCase& c = GetParam();
    // 9 x 4 is the 36 pixels filled in below; the two have to agree.
    DecodedImage image{.width = 9, .height = 4, .layout = Layout::Indexed8};
    for (int i = 0; i < c.entries; ++i)
        image.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 255});
    image.transparentIndex = c.transparentIndex;
    // The reader marks the transparent entry with alpha 0, so the source needs the same for the
    // palettes to compare equal. The test for -1 keeps the cast from indexing far out of range.
    if (c.transparentIndex >= 0) image.palette[std::size_t(c.transparentIndex)].alpha = 0;
    // The step of 7 mixes the indexes while the remainder keeps them inside the palette: with 17
    // entries they run 0, 7, 14, 4 and so on. With 256 the largest is 35 * 7 = 245, so transparent
    // index 255 is carried without a pixel using it.
    for (int i = 0; i < 36; ++i) image.pixels.push_back(std::uint8_t((i * 7) % c.entries));

    const DecodedImage back = imaging::DecodeGif(imaging::EncodeGif(image, {}), {}, {});
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.transparentIndex, image.transparentIndex);
    ASSERT_EQ(back.palette.size(), c.mapEntries);
    std::vector<PaletteEntry> expected = image.palette;
    // GIF maps hold 2, 4, 8 up to 256 colours, so 17 entries come back as 32, the last 15 of them
    // opaque black.
    expected.resize(c.mapEntries, PaletteEntry{0, 0, 0, 255});
    EXPECT_EQ(back.palette, expected);
}

// One entry lies below the smallest map GIF can hold, 2 and 256 fill theirs exactly, and 3 and 17
// need padding. Index 255 is the highest a byte can name.
INSTANTIATE_TEST_SUITE_P(PaletteSizes, GifRoundTrip,
                         ::testing::Values(RoundTripCase{1, 2, -1}, RoundTripCase{2, 2, 1},
                                           RoundTripCase{3, 4, -1}, RoundTripCase{17, 32, 5},
                                           RoundTripCase{256, 256, 255}),
                         [](const auto& info) {
                             return "entries" + std::to_string(info.param.entries);
                         });

TEST(GifEncode, RefusesTrueColourAndInconsistentPictures) {
    DecodedImage rgb{.width = 1, .height = 1, .layout = Layout::Rgb24, .pixels = {1, 2, 3}};
    EXPECT_THROW(imaging::EncodeGif(rgb, {}), EInvalidGraphicOperation);
    // Index 1 with a single colour. The written map would be padded to two entries and so contain
    // index 1, which is why the check has to be against the picture's own palette.
    DecodedImage outside{.width = 1,
                         .height = 1,
                         .layout = Layout::Indexed8,
                         .palette = {{1, 2, 3, 255}},
                         .pixels = {1}};
    EXPECT_THROW(imaging::EncodeGif(outside, {}), EInvalidGraphicOperation);
}

Bytes GoodGif() {
    return BuildGif(
        {4, 4, 0, kGlobal, {{.width = 4, .height = 4, .pixels = std::vector<int>(16, 1)}}});
}

using imagingtest::FaultCase;

class GifFaults : public imagingtest::FaultFiles {};

// Each fault raises EInvalidGraphic naming the file, with a reason, and the picture keeps what
// it had.
TEST_P(GifFaults, RaiseInvalidGraphicAndKeepThePicture) {
    ExpectRefused(GoodGif(), ".gif");
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifFaults,
    ::testing::Values(
        FaultCase{"truncated",
                  [] {
                      Bytes f = GoodGif();
                      // The cut is at the end, so the header, screen descriptor and colour map
                      // stay whole and reading gets as far as the pixel data.
                      f.erase(f.end() - 6, f.end());
                      return f;
                  },
                  "pixels"},
        FaultCase{"header_only", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}; },
                  "screen descriptor"},
        FaultCase{"no_frame",
                  [] {
                      return BuildGif({2, 2, 0, kGlobal, {}});
                  },
                  "no frame"},
        FaultCase{"no_colour_map",
                  [] {
                      Bytes f = BuildGif({1, 1, 0, kGlobal, {{.pixels = {0}}}});
                      // Byte 10 follows the 6-byte signature and two 16-bit sides; its top bit
                      // announces a global map.
                      f[10] &= 0x7F; // no global map, and its colours taken out
                      // The map starts at 13, after signature and screen descriptor. Left in
                      // place, its 12 bytes would be read as blocks.
                      f.erase(f.begin() + 13, f.begin() + 13 + 12);
                      return f;
                  },
                  "no colour map"},
        // The screen's map cut to two colours under pixels coded for four.
        FaultCase{"pixel_past_map",
                  [] {
                      Bytes f = BuildGif({1, 1, 0, kGlobal, {{.pixels = {3}}}});
                      // The low three bits hold n for a map of 2^(n+1) colours, so clearing them
                      // declares two.
                      f[10] &= 0xF8;
                      // Removes colours 2 and 3, six bytes, so that the frame follows the
                      // shortened map directly. Pixel 3 then has no colour.
                      f.erase(f.begin() + 13 + 6, f.begin() + 13 + 12);
                      return f;
                  },
                  "outside the colour map"},
        FaultCase{"screen_past_limit",
                  [] {
                      // The largest sides a 16-bit field can declare, around a frame with one
                      // pixel of data: the declared size alone must cause the refusal.
                      return BuildGif({65535, 65535, 0, kGlobal, {{.pixels = {1}}}});
                  },
                  "65535 x 65535"},
        FaultCase{
            "frame_past_limit",
            [] {
                // The screen is only 1 x 1; the offset of 60000 plus one pixel widens the picture
                // to 60001 a side, so the limit has to hold after widening too.
                return BuildGif({1, 1, 0, kGlobal, {{.left = 60000, .top = 60000, .pixels = {1}}}});
            },
            "60001 x 60001"}),
    [](const auto& info) { return std::string(info.param.name); });

class GifGraphic : public imagingtest::FormatFiles {};

// A true-colour picture is reduced to a palette before it is written; its colours (two of
// them) come back.
TEST_F(GifGraphic, TrueColourIsReducedWhenSaved) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.Canvas()->SetPixel(x, y, (x + y) % 2 ? RGB(200, 30, 40) : RGB(0, 0, 0));
    TGIFImage gif;
    gif.Assign(&bitmap);
    const std::string path = (dir / "reduced.gif").string();
    gif.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    auto* back = dynamic_cast<TGIFImage*>(picture.Graphic());
    // The loop below goes through this pointer, so a picture of another class must end the test
    // here.
    ASSERT_NE(back, nullptr);
    TBitmap shown;
    shown.Assign(back);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(shown.Canvas()->Pixel(x, y), bitmap.Canvas()->Pixel(x, y)) << x << "," << y;
}

TEST_F(GifGraphic, FrameBecomesAnEightBitBitmap) {
    TGIFImage gif;
    gif.LoadFromFile(Write(
        "frame.gif", BuildGif({2, 1, 0, kGlobal, {{.width = 2, .height = 1, .pixels = {3, 1}}}})));
    TBitmap bitmap;
    bitmap.Assign(&gif);
    // The raw row is read below as one index per byte, which holds only for this pixel format.
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(0));
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(bitmap.PaletteColors()[3], RGB(0, 0, 255));
}

// The format is told by the file's content, whatever its name says.
TEST_F(GifGraphic, PictureTellsTheFormatByContent) {
    imagingtest::PngParts png{.width = 1, .bitDepth = 8, .colorType = 0, .samples = {3}};
    TPicture picture;
    picture.LoadFromFile(Write("png-named.gif", imagingtest::Build(png)));
    EXPECT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
    // The same TPicture is loaded again, so the second file also has to replace the graphic's
    // class.
    picture.LoadFromFile(Write("gif-named.png", GoodGif()));
    EXPECT_NE(dynamic_cast<TGIFImage*>(picture.Graphic()), nullptr);
    // Every format in the dialog's filter, JPEG's extensions in one entry.
    const std::string all = "*.bmp;*.png;*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.webp";
    // The whole string is compared, order included: a format added to the dialog has to be added
    // both to the combined entry and to the list here.
    EXPECT_EQ(GraphicFilter(),
              "All pictures (" + all + ")|" + all +
                  "|Bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png"
                  "|GIF images (*.gif)|*.gif"
                  "|JPEG images (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif"
                  "|WebP images (*.webp)|*.webp");
}

} // namespace
