// TIFF pictures: what each photometric, depth, compression and layout (strips or tiles) reads
// as, the orientation tag, the writer's round trip, the faults and limits the reader refuses.
#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/TTIFFImage.h"
#include "platform/imaging/TiffCodec.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "tests/imaging/TiffBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::Layout;
using imaging::PaletteEntry;
using imagingtest::BuildTiff;
using imagingtest::Bytes;
using imagingtest::TiffParts;

// Checks the TIFF decoder, the encoder and the graphic class on files made in memory. Most files
// come from BuildTiff, whose samples double as the expected pixels wherever the decoder should
// return them unchanged; the round trips start from a DecodedImage and go through EncodeTiff or
// TTIFFImage instead. Broken files are sound ones with bytes flipped or a directory entry
// rewritten by SetTag, so that one thing at a time is wrong. Count, Map and PaletteOf supply the
// patterns, and Map and PaletteOf must change together.
std::vector<std::uint32_t> Count(std::size_t n, std::uint32_t modulo, std::uint32_t step = 1) {
    std::vector<std::uint32_t> v;
    // The i / 7 term shifts the pattern by one after every seven values, so it is no plain repeat:
    // modulo 2 with step 1 gives 0 1 0 1 0 1 0, then 0 1 again.
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::uint32_t(i * step + i / 7) % modulo);
    return v;
}

// A colour map of 2^bits entries, each its own colour, as 16-bit values.
std::vector<std::uint16_t> Map(int bits) {
    // The three colours lie one after another, n values each, as the TIFF tag has them: for 1 bit,
    // red is at 0 and 1, green at 2 and 3, blue at 4 and 5.
    const int n = 1 << bits;
    std::vector<std::uint16_t> map(std::size_t(3 * n));
    for (int i = 0; i < n; ++i) {
        // Times 257 puts the same byte in both halves of the 16 bits: entry 1 has red 7, stored as
        // 0x0707, whose high byte is 7 again.
        map[std::size_t(i)] = std::uint16_t((i * 7 % 256) * 257);
        map[std::size_t(n + i)] = std::uint16_t((255 - i) * 257);
        // The low byte is dropped, not rounded.
        map[std::size_t(2 * n + i)] = std::uint16_t((i * 3 % 256) * 256 + 200);
    }
    return map;
}
// The palette that Map(bits) must read as, by the same formulas in 8 bits. Blue shows whether the
// low byte is dropped: entry 1 is stored as 3 * 256 + 200 = 968, which is 3 by its high byte but
// would round to 4.
std::vector<PaletteEntry> PaletteOf(int bits) {
    std::vector<PaletteEntry> p;
    for (int i = 0; i < (1 << bits); ++i)
        p.push_back(
            {std::uint8_t(i * 7 % 256), std::uint8_t(255 - i), std::uint8_t(i * 3 % 256), 255});
    return p;
}
// Samples as int, the type the decoded bytes are compared in, so that a mismatch prints numbers
// instead of characters. It suits cases whose stored samples and decoded pixels are the same
// values.
std::vector<int> Ints(const std::vector<std::uint32_t>& v) {
    return std::vector<int>(v.begin(), v.end());
}

// One file to build and the picture it must decode to. Width and height are those after the
// orientation is applied, so they can be swapped against the ones in parts.
struct DecodeCase {
    const char* name;
    TiffParts parts;
    Layout layout;
    int width, height;
    std::vector<PaletteEntry> palette; // Indexed8; empty for greys
    // Top row first, with the bytes of each pixel together and no padding between rows: one byte a
    // pixel for Indexed8, three for Rgb24, four for Rgba32.
    std::vector<int> pixels;
};
// GoogleTest finds this by the argument's type and prints the case's name in failures; without it
// the struct would be shown as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class TiffPages : public ::testing::TestWithParam<DecodeCase> {};

// Builds the case's file, decodes it with default arguments and compares the whole result. The
// layout is asserted first, because the pixel bytes mean something else in another layout.
TEST_P(TiffPages, ReadAsTheTagsSay) {
    const DecodeCase& c = GetParam();
    const DecodedImage image = imaging::DecodeTiff(BuildTiff(c.parts), {}, {});
    ASSERT_EQ(image.layout, c.layout);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    if (c.layout == Layout::Indexed8) {
        // Greys come as Indexed8 over the full grey palette whatever their depth, so their pixels
        // are levels from 0 to 255: a 4-bit 7 is expected as 7 * 17 = 119, not as index 7.
        EXPECT_EQ(image.palette, c.palette.empty() ? imaging::Greys() : c.palette);
    }
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), c.pixels);
    // Just the first page's pixels are compared, but the count must cover the pages written.
    EXPECT_EQ(image.frameCount, std::max(c.parts.pages, 1)) << "the pages, counted as frames";
}

// 11 pixels a row leave each packed row's last byte part-filled; 20 x 18 in tiles of 16 leaves
// tiles part-filled at the right and the bottom.
const auto kIndexes1 = Count(11 * 3, 2);
// The step of 5 spreads the indexes over the 16 entries: 0 5 10 15 4 9 14, then 7 * 5 + 1 = 36,
// which is 4. A row of 11 takes 44 bits, so its sixth byte is half used.
const auto kIndexes4 = Count(11 * 3, 16, 5);
// Neighbours lie 37 or 38 apart modulo 256, so a pixel or tile put in the wrong place shows up as
// a different value.
const auto kIndexes8 = Count(20 * 18, 256, 37);

// Fields left out of parts keep their defaults: one row, 8 bits, one sample, black is zero, no
// compression. Expected colours worked out by hand: associated alpha divides by the alpha, so 100
// under 128 is 100 * 255 / 128 = 199.2, thus 199, and 50 gives 99.6, thus 100. CMYK multiplies
// what ink and black leave: with black 64, ink 128 gives 127 * 191 / 255 = 95. A 16-bit sample is
// divided by 257, so 32896 is exactly 128 and 128 rounds to 0. Names become part of the test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TiffPages,
    ::testing::Values(
        DecodeCase{"palette1_none",
                   {.width = 11,
                    .height = 3,
                    .bits = 1,
                    .photometric = PHOTOMETRIC_PALETTE,
                    .rowsPerStrip = 2,
                    .colourMap = Map(1),
                    .samples_ = kIndexes1},
                   Layout::Indexed8,
                   11,
                   3,
                   PaletteOf(1),
                   Ints(kIndexes1)},
        DecodeCase{"palette4_lzw",
                   {.width = 11,
                    .height = 3,
                    .bits = 4,
                    .photometric = PHOTOMETRIC_PALETTE,
                    .compression = COMPRESSION_LZW,
                    .colourMap = Map(4),
                    .samples_ = kIndexes4},
                   Layout::Indexed8,
                   11,
                   3,
                   PaletteOf(4),
                   Ints(kIndexes4)},
        DecodeCase{"palette8_deflate_tiles",
                   {.width = 20,
                    .height = 18,
                    .photometric = PHOTOMETRIC_PALETTE,
                    .compression = COMPRESSION_ADOBE_DEFLATE,
                    .tileWidth = 16,
                    .tileLength = 16,
                    .colourMap = Map(8),
                    .samples_ = kIndexes8},
                   Layout::Indexed8,
                   20,
                   18,
                   PaletteOf(8),
                   Ints(kIndexes8)},
        DecodeCase{"palette8_packbits",
                   {.width = 20,
                    .height = 18,
                    .photometric = PHOTOMETRIC_PALETTE,
                    .compression = COMPRESSION_PACKBITS,
                    .rowsPerStrip = 5,
                    .colourMap = Map(8),
                    .samples_ = kIndexes8},
                   Layout::Indexed8,
                   20,
                   18,
                   PaletteOf(8),
                   Ints(kIndexes8)},
        // Some writers leave 8-bit colours in the colour map: taken as they are.
        DecodeCase{"palette_map_of_8_bit_values",
                   {.width = 2,
                    .bits = 1,
                    .photometric = PHOTOMETRIC_PALETTE,
                    .colourMap = {10, 200, 20, 210, 30, 220},
                    .samples_ = {1, 0}},
                   Layout::Indexed8,
                   2,
                   1,
                   {{10, 20, 30, 255}, {200, 210, 220, 255}},
                   {1, 0}},
        DecodeCase{
            "grey1_white_is_zero",
            {.width = 3, .bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .samples_ = {0, 1, 0}},
            Layout::Indexed8,
            3,
            1,
            {},
            {255, 0, 255}},
        DecodeCase{"grey4_lzw",
                   {.width = 3, .bits = 4, .compression = COMPRESSION_LZW, .samples_ = {0, 7, 15}},
                   Layout::Indexed8,
                   3,
                   1,
                   {},
                   {0, 119, 255}},
        DecodeCase{"grey8_tiles_lzw",
                   {.width = 20,
                    .height = 18,
                    .compression = COMPRESSION_LZW,
                    .tileWidth = 16,
                    .tileLength = 16,
                    .samples_ = kIndexes8},
                   Layout::Indexed8,
                   20,
                   18,
                   {},
                   Ints(kIndexes8)},
        // 16-bit greys rounded to the nearest: 32767 of 65535 is 127.498.
        DecodeCase{"grey16_rounded",
                   {.width = 3, .bits = 16, .samples_ = {32767, 32896, 65535}},
                   Layout::Indexed8,
                   3,
                   1,
                   {},
                   {127, 128, 255}},
        DecodeCase{"grey_alpha",
                   {.width = 2,
                    .samples = 2,
                    .extra = EXTRASAMPLE_UNASSALPHA,
                    .samples_ = {10, 255, 20, 0}},
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   {10, 10, 10, 255, 20, 20, 20, 0}},
        DecodeCase{"rgb8_deflate",
                   {.width = 2,
                    .samples = 3,
                    .photometric = PHOTOMETRIC_RGB,
                    .compression = COMPRESSION_ADOBE_DEFLATE,
                    .samples_ = {1, 2, 3, 250, 251, 252}},
                   Layout::Rgb24,
                   2,
                   1,
                   {},
                   {1, 2, 3, 250, 251, 252}},
        DecodeCase{"rgb16_rounded",
                   {.width = 1,
                    .bits = 16,
                    .samples = 3,
                    .photometric = PHOTOMETRIC_RGB,
                    .samples_ = {65535, 128, 32896}},
                   Layout::Rgb24,
                   1,
                   1,
                   {},
                   {255, 0, 128}},
        DecodeCase{"rgba_unassociated",
                   {.width = 1,
                    .samples = 4,
                    .photometric = PHOTOMETRIC_RGB,
                    .extra = EXTRASAMPLE_UNASSALPHA,
                    .samples_ = {100, 50, 0, 128}},
                   Layout::Rgba32,
                   1,
                   1,
                   {},
                   {100, 50, 0, 128}},
        // Premultiplied colours taken back out of the alpha, rounded; none left where it is 0.
        DecodeCase{"rgba_associated",
                   {.width = 2,
                    .samples = 4,
                    .photometric = PHOTOMETRIC_RGB,
                    .extra = EXTRASAMPLE_ASSOCALPHA,
                    .samples_ = {100, 50, 0, 128, 9, 9, 9, 0}},
                   Layout::Rgba32,
                   2,
                   1,
                   {},
                   {199, 100, 0, 128, 0, 0, 0, 0}},
        // An alpha tag over a page with no sample for it is ignored.
        DecodeCase{"alpha_tag_without_its_sample",
                   {.width = 2, .extra = EXTRASAMPLE_UNASSALPHA, .samples_ = {10, 20}},
                   Layout::Indexed8,
                   2,
                   1,
                   {},
                   {10, 20}},
        // An extra sample that is not alpha is left out.
        DecodeCase{"rgb_extra_unspecified",
                   {.width = 1,
                    .samples = 4,
                    .photometric = PHOTOMETRIC_RGB,
                    .extra = EXTRASAMPLE_UNSPECIFIED,
                    .samples_ = {7, 8, 9, 10}},
                   Layout::Rgb24,
                   1,
                   1,
                   {},
                   {7, 8, 9}},
        DecodeCase{"cmyk",
                   {.width = 2,
                    .samples = 4,
                    .photometric = PHOTOMETRIC_SEPARATED,
                    .samples_ = {0, 255, 128, 64, 0, 0, 0, 0}},
                   Layout::Rgb24,
                   2,
                   1,
                   {},
                   {191, 0, 95, 255, 255, 255}},
        // Stored rows 0 1 2 / 3 4 5 turned a quarter clockwise.
        DecodeCase{"orientation_6",
                   {.width = 3,
                    .height = 2,
                    .orientation = ORIENTATION_RIGHTTOP,
                    .samples_ = {0, 1, 2, 3, 4, 5}},
                   Layout::Indexed8,
                   2,
                   3,
                   {},
                   {3, 0, 4, 1, 5, 2}},
        DecodeCase{"orientation_2_mirrored",
                   {.width = 3,
                    .height = 2,
                    .orientation = ORIENTATION_TOPRIGHT,
                    .samples_ = {0, 1, 2, 3, 4, 5}},
                   Layout::Indexed8,
                   3,
                   2,
                   {},
                   {2, 1, 0, 5, 4, 3}},
        // Through libtiff's own RGBA (a grey with an extra sample of no kind), turned too.
        DecodeCase{"through_libtiff_orientation_4",
                   {.width = 2,
                    .height = 2,
                    .samples = 2,
                    .orientation = ORIENTATION_BOTLEFT,
                    .extra = EXTRASAMPLE_UNSPECIFIED,
                    .samples_ = {1, 0, 2, 0, 3, 0, 4, 0}},
                   Layout::Rgba32,
                   2,
                   2,
                   {},
                   {3, 3, 3, 255, 4, 4, 4, 255, 1, 1, 1, 255, 2, 2, 2, 255}},
        // A file of several pages is read as its first.
        DecodeCase{"first_of_three_pages",
                   {.width = 2, .samples_ = {5, 6}, .pages = 3},
                   Layout::Indexed8,
                   2,
                   1,
                   {},
                   {5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// A photo's colours through JPEG in YCbCr come back close.
TEST(TiffJpeg, ColoursComeBackClose) {
    // This copy is not written to a file itself; its samples serve as the expected pixels below.
    TiffParts parts{.width = 16,
                    .height = 16,
                    .samples = 3,
                    .photometric = PHOTOMETRIC_YCBCR,
                    .compression = COMPRESSION_JPEG};
    // One flat colour for the 16 x 16 = 256 pixels, so no edges add to the loss of the
    // compression.
    for (int i = 0; i < 256; ++i) parts.samples_.insert(parts.samples_.end(), {200, 100, 50});
    // libtiff's JPEG writer takes RGB and converts it itself.
    Bytes file;
    {
        // Same samples under the RGB tag; this is the description the file is built from.
        TiffParts rgb = parts;
        rgb.photometric = PHOTOMETRIC_RGB;
        file = BuildTiff(rgb);
    }
    const DecodedImage image = imaging::DecodeTiff(file, {}, {});
    ASSERT_EQ(image.layout, Layout::Rgb24);
    // Asserted, not just expected, because the loop below uses the pixel index in parts.samples_,
    // which holds 768 values.
    ASSERT_EQ(image.pixels.size(), 16u * 16u * 3u);
    // JPEG is lossy, so each channel may be off by up to 3.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        EXPECT_NEAR(image.pixels[i], parts.samples_[i], 3) << i;
}

// A TIFF colour map has 2^bits entries, so a palette goes into the smallest of the four sizes that
// holds it: 3 entries need a map of 4, while 17 are one too many for 16 and get 256.
struct RoundTripCase {
    int entries;
    std::size_t mapEntries; // the colour map written: 2, 4, 16 or 256
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.entries << " entries";
}

// The parameter is the palette's size; the picture itself keeps its 13 x 5 pixels in each run.
class TiffRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Indexes read back equal; the palette padded with black to the map's size, alpha not kept.
TEST_P(TiffRoundTrip, PalettePictureReadsBackEqual) {
    const RoundTripCase& c = GetParam();
    // A width of 13 leaves the last byte of a row part-filled at 1, 2 and 4 bits (13, 26 and 52
    // bits), so a mistake in the packing of rows would show.
    DecodedImage image{.width = 13, .height = 5, .layout = Layout::Indexed8};
    // Each entry has its own red, from 0 up to 255, so no two are equal and a shifted palette
    // cannot pass.
    for (int i = 0; i < c.entries; ++i)
        image.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 255});
    // 65 is 13 * 5, the picture's pixels. The modulo keeps each index inside the palette: for 17
    // entries the run is 0 7 14 4 11, and for a single entry it is all 0.
    for (int i = 0; i < 65; ++i) image.pixels.push_back(std::uint8_t((i * 7) % c.entries));
    const Bytes file = imaging::EncodeTiff(image, {});
    const DecodedImage back = imaging::DecodeTiff(file, {}, {});
    EXPECT_EQ(back.pixels, image.pixels);
    std::vector<PaletteEntry> expected = image.palette;
    // The map has no length of its own beyond the depth, so the added entries come back as opaque
    // black: 3 entries are read as 4, the last one black.
    expected.resize(c.mapEntries, PaletteEntry{0, 0, 0, 255});
    EXPECT_EQ(back.palette, expected);
    // The file carries no transparent index, so none may be reported.
    EXPECT_EQ(back.transparentIndex, -1);
}

// Covers the smallest palette, one that must be padded, one that fills its map exactly, the first
// size past 16 and the largest.
INSTANTIATE_TEST_SUITE_P(PaletteSizes, TiffRoundTrip,
                         ::testing::Values(RoundTripCase{1, 2}, RoundTripCase{3, 4},
                                           RoundTripCase{16, 16}, RoundTripCase{17, 256},
                                           RoundTripCase{256, 256}),
                         [](const auto& info) {
                             // A test name cannot hold the space that PrintTo writes, so the name
                             // is put together here.
                             return "entries" + std::to_string(info.param.entries);
                         });

// True colour, as the codec writes it when it is given it, reads back exactly.
TEST(TiffEncode, TrueColourReadsBackEqual) {
    // The expected layout shows that the alpha channel is written when there is one and not made
    // up when there is none.
    for (const Layout layout : {Layout::Rgb24, Layout::Rgba32}) {
        DecodedImage image{.width = 7, .height = 3, .layout = layout};
        // Stride() * 3 bytes fill the three rows, 63 for Rgb24 and 84 for Rgba32. The values wrap
        // at 256 and give alpha many levels, so colours scaled by alpha on the way would not
        // compare equal.
        for (std::size_t i = 0; i < image.Stride() * 3; ++i)
            image.pixels.push_back(std::uint8_t(i * 11));
        const DecodedImage back = imaging::DecodeTiff(imaging::EncodeTiff(image, {}), {}, {});
        EXPECT_EQ(back.layout, layout);
        EXPECT_EQ(back.pixels, image.pixels);
    }
}

TEST(TiffEncode, RefusesEmptyAndInconsistentPictures) {
    // The palette has one entry, so the only valid index is 0 and the pixel's 1 points past it.
    DecodedImage outside{.width = 1,
                         .height = 1,
                         .layout = Layout::Indexed8,
                         .palette = {{1, 2, 3, 255}},
                         .pixels = {1}};
    EXPECT_THROW(imaging::EncodeTiff(outside, {}), EInvalidGraphicOperation);
    // A default picture has no pixels to write; it is refused with the same exception.
    EXPECT_THROW(imaging::EncodeTiff(DecodedImage{}, {}), EInvalidGraphicOperation);
}

// The graphic writes a palette TIFF: a true-colour picture of a few colours is reduced to them.
TEST(TiffGraphicWrites, PaletteTiffOfATrueColourPicture) {
    // Two pixels of two different colours: few enough for a palette to hold both exactly, so the
    // reduction must lose nothing.
    DecodedImage rgb{
        .width = 2, .height = 1, .layout = Layout::Rgb24, .pixels = {9, 8, 7, 200, 100, 50}};
    TTIFFImage tiff;
    // Goes through the graphic's own save and load, unlike the tests above that call the codec
    // directly.
    tiff.SetImage(rgb);
    const std::string path = testing::TempDir() + "reduced.tif";
    tiff.SaveToFile(path);
    TTIFFImage back;
    back.LoadFromFile(path);
    // The palette lookups below need an indexed picture, so the test stops here if the layout is
    // another.
    ASSERT_EQ(back.Image().layout, Layout::Indexed8);
    const auto& palette = back.Image().palette;
    const auto& pixels = back.Image().pixels;
    // Looked up through the pixel's index, because the order of the entries in the palette is not
    // part of what is tested.
    EXPECT_EQ(palette[pixels[0]], (PaletteEntry{9, 8, 7, 255}));
    EXPECT_EQ(palette[pixels[1]], (PaletteEntry{200, 100, 50, 255}));
}

// Sets the value of a SHORT or LONG tag of a little-endian file's first directory.
bool SetTag(Bytes& file, std::uint16_t tag, std::uint32_t value) {
    // Reads two bytes with the low one first, so SetTag works on little-endian files alone;
    // libtiff writes BuildTiff's files in the host's order.
    const auto u16 = [&file](std::size_t at) {
        return std::uint32_t(file[at] | file[at + 1] << 8);
    };
    // Bytes 4 to 7 of the header hold the offset of the first directory.
    const std::size_t ifd = u16(4) | u16(6) << 16;
    for (std::size_t i = 0, n = u16(ifd); i < n; ++i) {
        // A directory is a two-byte count followed by entries of 12 bytes: tag, type, count,
        // value. With the directory at 8, entry 0 starts at 10, its type is at 12 and its value at
        // 18.
        const std::size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) != tag) continue;
        // Type 3 is SHORT; another type is taken as four bytes wide. The value is overwritten
        // inside the entry, which suits tags with a single value, since longer lists are stored
        // elsewhere and the field then holds their offset.
        const int bytes = u16(entry + 2) == 3 ? 2 : 4;
        for (int b = 0; b < bytes; ++b)
            file[entry + 8 + std::size_t(b)] = std::uint8_t(value >> (8 * b));
        return true;
    }
    // False when the directory lacks the tag; the file is then unchanged.
    return false;
}

// The sound file the fault tests start from: 64 bytes of grey, few enough for libtiff's default to
// keep them in one strip, compressed so that damage to the data is noticed when it is unpacked.
Bytes GoodTiff() {
    return BuildTiff({.width = 8,
                      .height = 8,
                      .compression = COMPRESSION_ADOBE_DEFLATE,
                      .samples_ = Count(64, 256, 3)});
}

using imagingtest::FaultCase;

// The parameter is a FaultCase: a name, a function that makes the broken file, and text from the
// message expected for it.
class TiffFaults : public imagingtest::FaultFiles {};

// The sound file goes in beside the broken one, so there is a picture to keep when the broken one
// is refused.
TEST_P(TiffFaults, RaiseInvalidGraphicAndKeepThePicture) {
    ExpectRefused(GoodTiff(), ".tif");
}

// Each case fails at another stage. header_only has a valid start, but its directory offset is
// 0xF0 = 240 in a file of 8 bytes. over_side_limit has just 40000 pixels in all, so it is the
// length of one side that gets it refused, not the area.
INSTANTIATE_TEST_SUITE_P(
    Files, TiffFaults,
    ::testing::Values(FaultCase{"header_only", [] { return Bytes{'I', 'I', 42, 0, 0xF0, 0, 0, 0}; },
                                "not a TIFF file libtiff reads"},
                      FaultCase{"strip_past_the_end",
                                [] {
                                    // rowsPerStrip equals the height, so there is one strip of
                                    // 4096 bytes and its offset sits in the entry itself, where
                                    // SetTag can change it. With the new offset just 100 bytes
                                    // follow, far fewer than the strip needs.
                                    Bytes f = BuildTiff({.width = 64,
                                                         .height = 64,
                                                         .rowsPerStrip = 64,
                                                         .samples_ = Count(64 * 64, 256)});
                                    // The strip said to begin near the file's end.
                                    SetTag(f, TIFFTAG_STRIPOFFSETS, std::uint32_t(f.size() - 100));
                                    return f;
                                },
                                "cannot be read"},
                      FaultCase{"deflate_corrupt",
                                [] {
                                    Bytes f = GoodTiff();
                                    // The strip's data begins right after the 8-byte header, so
                                    // this damages the start of the deflate stream. The directory
                                    // is written behind the data and stays readable, so the fault
                                    // appears in the strip and not earlier.
                                    for (std::size_t i = 8; i < 30; ++i) f[i] ^= 0x5A;
                                    return f;
                                },
                                "strip 0 cannot be read"},
                      FaultCase{"over_side_limit",
                                [] {
                                    // Zeros under LZW keep this wide row small in the file.
                                    return BuildTiff(
                                        {.width = 40000,
                                         .height = 1,
                                         .compression = COMPRESSION_LZW,
                                         .samples_ = std::vector<std::uint32_t>(40000, 0)});
                                },
                                "larger than the limit: 40000 x 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Brings the helpers that write a file and check the refusal of an oversized one.
class TiffGraphic : public imagingtest::FormatFiles {};

// A header claiming 30000 x 30000 is refused from its tags, nothing of its size allocated; a
// picture's own limits are applied exactly.
TEST_F(TiffGraphic, LimitsAreCheckedFromTheTags) {
    // A page of one grey pixel whose width, height and strip say 30000.
    Bytes bomb = BuildTiff({.width = 1, .height = 1, .rowsPerStrip = 1, .samples_ = {0}});
    // The rows per strip are raised along with the height so that the page still has one strip,
    // matching the single strip offset in the file. SetTag is asserted because a tag it did not
    // find would leave a harmless file of one pixel. 30000 also fits the two bytes of a SHORT.
    for (const std::uint16_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
        ASSERT_TRUE(SetTag(bomb, tag, 30000)) << tag;
    ExpectBombRefused("bomb.tif", bomb);
    TPicture picture;
    // 10 x 10 pixels of three samples take the 300 values of Count. The limits below are counted
    // in pixels, 100 here, not in samples or bytes.
    TiffParts ten{.width = 10,
                  .height = 10,
                  .samples = 3,
                  .photometric = PHOTOMETRIC_RGB,
                  .rowsPerStrip = 10,
                  .samples_ = Count(300, 256)};
    const std::string file = Write("ten.tif", BuildTiff(ten));
    // One pixel below what the file has, so that a limit applied roughly would let it through.
    picture.Limits.MaxPixels = 99;
    try {
        picture.LoadFromFile(file);
        // Reached if the load does not throw; without it the test would pass although the limit
        // was ignored.
        ADD_FAILURE() << "read";
    } catch (const EPictureTooLarge& e) {
        // rfind with start 0 is 0 only when the text begins with this, so the rest of the message
        // may change freely.
        EXPECT_EQ(e.Reason.rfind("10 x 10 pixels (100) are more than the limit of 99 pixels", 0),
                  0u)
            << e.Reason;
    }
    // A limit equal to the picture's size lets it in: the limit is inclusive. The same TPicture is
    // used again, so a refusal must leave it able to load.
    picture.Limits.MaxPixels = 100;
    picture.LoadFromFile(file);
    // The content must have been given to the TIFF graphic, not to another format's class.
    EXPECT_NE(dynamic_cast<TTIFFImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 10);
}

} // namespace
