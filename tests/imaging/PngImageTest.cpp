// PNG pictures: what each colour type and bit depth reads as, interlaced files, the writer's
// round trip, the faults and limits the reader refuses, and the graphic in TPicture and TBitmap.
#include "platform/core/Exception.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TPngImage.h"
#include "tests/bmp/AllocationProbe.h"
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
using imagingtest::Build;
using imagingtest::Bytes;
using imagingtest::PngParts;

// The second and third arguments stay default, so the bytes of the file are all that differs from
// one call to the next.
DecodedImage Decode(const Bytes& file) {
    return imaging::DecodePng(file, {}, {});
}

// An entry per index, each colour its own, so that a shifted or reordered palette shows.
PaletteEntry EntryOf(int i) {
    // Red and blue wrap past 255 (entry 37 has 37 * 7 = 259, stored as 3), but green counts down
    // from 255 without repeating, which keeps all 256 possible entries distinct.
    return {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), 255};
}

// One palette file and what it must read as: trns holds the alphas of the first entries and may be
// shorter than the palette, and transparentIndex is the expected index, or -1 when there is no
// single one.
struct PaletteCase {
    int bits;
    int entries;
    Bytes trns;
    int transparentIndex;
};
// GoogleTest finds PrintTo by the parameter's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << c.bits << " bits, " << c.entries << " entries";
}

class PngPalette : public ::testing::TestWithParam<PaletteCase> {};

// Indexes and palette come through exactly at every depth; 11 pixels a row leave the last byte
// of each packed row part-filled.
TEST_P(PngPalette, KeepsIndexesAndPaletteExactly) {
    const PaletteCase& c = GetParam();
    // At 1 bit a row is 11 bits, so two bytes with 5 bits of padding; at 4 bits it is 44 bits, six
    // bytes with 4 bits of padding. A reader that took padding for pixels would shift every later
    // row.
    PngParts parts{.width = 11, .height = 5, .bitDepth = c.bits, .colorType = 3};
    for (int i = 0; i < c.entries; ++i) {
        // PLTE holds only red, green and blue, so the entry's alpha is dropped here; the file's
        // alphas come from tRNS alone.
        const PaletteEntry e = EntryOf(i);
        parts.plte.insert(parts.plte.end(), {e.red, e.green, e.blue});
    }
    parts.trns = c.trns;
    // The remainder keeps each index inside the palette, which Build does not check. The row
    // number i / 11 is added to the step of 5: with 16 entries row 0 starts 0, 5, 10 and row 1
    // starts at 56 % 16 = 8.
    for (std::uint32_t i = 0; i < parts.width * parts.height; ++i)
        parts.samples.push_back(int((i * 5 + i / 11) % unsigned(c.entries)));

    const DecodedImage image = Decode(Build(parts));
    ASSERT_EQ(image.layout, Layout::Indexed8);
    ASSERT_EQ(image.width, 11);
    ASSERT_EQ(image.height, 5);
    // The palette must be as long as PLTE, not as the bit depth allows: 3 entries at 2 bits, not
    // 4. The assertion stops the test here, since the loop below indexes the palette up to
    // c.entries.
    ASSERT_EQ(image.palette.size(), std::size_t(c.entries));
    for (int i = 0; i < c.entries; ++i) {
        PaletteEntry expected = EntryOf(i);
        // Entries past the end of tRNS are opaque. With nine entries and alphas 0, 0, 40, entries
        // 3 to 8 keep the 255 that EntryOf gives.
        if (std::size_t(i) < c.trns.size()) expected.alpha = c.trns[std::size_t(i)];
        EXPECT_EQ(image.palette[std::size_t(i)], expected) << "entry " << i;
    }
    EXPECT_EQ(image.transparentIndex, c.transparentIndex);
    // Widened to int to match the type of samples, which also makes a mismatch print as numbers
    // rather than characters.
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), parts.samples);
}

// A partly transparent entry does not count towards the transparent index: with alphas 0, 128, 255
// only entry 0 is fully transparent, so 0 is expected.
INSTANTIATE_TEST_SUITE_P(
    Depths, PngPalette,
    ::testing::Values(PaletteCase{1, 2, {}, -1}, PaletteCase{2, 3, {255, 0}, 1},
                      PaletteCase{4, 16, {}, -1},
                      // Two fully transparent entries: no single transparent index.
                      PaletteCase{4, 9, {0, 0, 40}, -1}, PaletteCase{8, 200, {0, 128, 255}, 0},
                      PaletteCase{8, 256, {}, -1}),
    [](const auto& info) {
        // Test names in a suite must be unique and made of letters, digits and underscores. The
        // depth alone would not do, as 4 and 8 bits each occur twice.
        return "bits" + std::to_string(info.param.bits) + "_entries" +
               std::to_string(info.param.entries);
    });

// One row of samples and the bytes it must decode to; height is left at PngParts' default of 1.
// Each pixel takes one byte in Indexed8, three in Rgb24 and four in Rgba32, so the length of
// pixels depends on layout.
struct DecodeCase {
    const char* name;
    PngParts parts;
    Layout layout;
    std::vector<int> pixels; // the decoded bytes
};
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class PngSamples : public ::testing::TestWithParam<DecodeCase> {};

// Small greys are stretched to 0..255: at 2 bits 1 becomes 85, at 4 bits 7 becomes 119. At 16 bits
// the value is divided by 257 and rounded, so 51400 gives 200. A tRNS key turns grey or RGB into
// Rgba32 and is matched before rounding: 257 and 258 both read as 1, yet with the key bytes 1, 2
// (258) only the second is transparent.
TEST_P(PngSamples, DecodeAsTheFormatSays) {
    const DecodeCase& c = GetParam();
    const DecodedImage image = Decode(Build(c.parts));
    ASSERT_EQ(image.layout, c.layout);
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), c.pixels);
    if (c.layout == Layout::Indexed8) {
        // Greys are indexes of 256 greys, index g grey g.
        ASSERT_EQ(image.palette.size(), 256u);
        for (int g : {0, 1, 128, 255})
            EXPECT_EQ(image.palette[std::size_t(g)],
                      (PaletteEntry{std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255}));
    }
}

// 16-bit samples are rounded: 128 and 129 differ as 0 and 1, which keeping the high byte
// would make both 0.
INSTANTIATE_TEST_SUITE_P(
    ColorTypes, PngSamples,
    ::testing::Values(
        DecodeCase{"grey1",
                   {.width = 2, .bitDepth = 1, .colorType = 0, .samples = {0, 1}},
                   Layout::Indexed8,
                   {0, 255}},
        DecodeCase{"grey2",
                   {.width = 4, .bitDepth = 2, .colorType = 0, .samples = {0, 1, 2, 3}},
                   Layout::Indexed8,
                   {0, 85, 170, 255}},
        DecodeCase{"grey4",
                   {.width = 4, .bitDepth = 4, .colorType = 0, .samples = {0, 1, 7, 15}},
                   Layout::Indexed8,
                   {0, 17, 119, 255}},
        DecodeCase{"grey8",
                   {.width = 3, .bitDepth = 8, .colorType = 0, .samples = {0, 77, 255}},
                   Layout::Indexed8,
                   {0, 77, 255}},
        DecodeCase{
            "grey16",
            {.width = 5, .bitDepth = 16, .colorType = 0, .samples = {0, 128, 129, 51400, 65535}},
            Layout::Indexed8,
            {0, 0, 1, 200, 255}},
        DecodeCase{"grey2_trns",
                   {.width = 2, .bitDepth = 2, .colorType = 0, .samples = {1, 2}, .trns = {0, 1}},
                   Layout::Rgba32,
                   {85, 85, 85, 0, 170, 170, 170, 255}},
        DecodeCase{"grey8_trns",
                   {.width = 2, .bitDepth = 8, .colorType = 0, .samples = {7, 8}, .trns = {0, 7}},
                   Layout::Rgba32,
                   {7, 7, 7, 0, 8, 8, 8, 255}},
        DecodeCase{
            "grey16_trns",
            {.width = 2, .bitDepth = 16, .colorType = 0, .samples = {257, 258}, .trns = {1, 2}},
            Layout::Rgba32,
            {1, 1, 1, 255, 1, 1, 1, 0}},
        DecodeCase{"grey_alpha8",
                   {.width = 2, .bitDepth = 8, .colorType = 4, .samples = {10, 200, 30, 0}},
                   Layout::Rgba32,
                   {10, 10, 10, 200, 30, 30, 30, 0}},
        DecodeCase{"grey_alpha16",
                   {.width = 1, .bitDepth = 16, .colorType = 4, .samples = {129, 65535}},
                   Layout::Rgba32,
                   {1, 1, 1, 255}},
        DecodeCase{"rgb8",
                   {.width = 2, .bitDepth = 8, .colorType = 2, .samples = {1, 2, 3, 250, 251, 252}},
                   Layout::Rgb24,
                   {1, 2, 3, 250, 251, 252}},
        DecodeCase{"rgb16",
                   {.width = 2,
                    .bitDepth = 16,
                    .colorType = 2,
                    .samples = {258, 32897, 65535, 128, 129, 257}},
                   Layout::Rgb24,
                   {1, 128, 255, 0, 1, 1}},
        DecodeCase{"rgb8_trns",
                   {.width = 2,
                    .bitDepth = 8,
                    .colorType = 2,
                    .samples = {1, 2, 3, 250, 251, 252},
                    .trns = {0, 250, 0, 251, 0, 252}},
                   Layout::Rgba32,
                   {1, 2, 3, 255, 250, 251, 252, 0}},
        DecodeCase{"rgb16_trns",
                   // The key is compared at 16 bits: 258 and 257 both round to 1.
                   {.width = 2,
                    .bitDepth = 16,
                    .colorType = 2,
                    .samples = {258, 258, 258, 257, 257, 257},
                    .trns = {1, 2, 1, 2, 1, 2}},
                   Layout::Rgba32,
                   {1, 1, 1, 0, 1, 1, 1, 255}},
        DecodeCase{"rgba8",
                   {.width = 1, .bitDepth = 8, .colorType = 6, .samples = {9, 8, 7, 6}},
                   Layout::Rgba32,
                   {9, 8, 7, 6}},
        DecodeCase{
            "rgba16",
            {.width = 1, .bitDepth = 16, .colorType = 6, .samples = {129, 128, 65535, 32897}},
            Layout::Rgba32,
            {1, 0, 255, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterlaceCase {
    int colorType;
    int bitDepth;
};
void PrintTo(const InterlaceCase& c, std::ostream* out) {
    *out << "colour type " << c.colorType << ", " << c.bitDepth << " bits";
}

class PngInterlaced : public ::testing::TestWithParam<InterlaceCase> {};

// An interlaced file reads as the same file written row by row. 13 x 11 gives every pass rows
// and columns, and passes whose packed rows end part-way through a byte.
TEST_P(PngInterlaced, ReadsAsTheProgressiveFile) {
    // The file written row by row is the yardstick here, not the samples themselves; that it reads
    // correctly is for the PngPalette and PngSamples tests to show.
    const InterlaceCase& c = GetParam();
    PngParts parts{.width = 13, .height = 11, .bitDepth = c.bitDepth, .colorType = c.colorType};
    // The largest sample the depth can hold, 1 at 1 bit and 65535 at 16. For a palette file it is
    // also the highest index.
    const int top = (1 << c.bitDepth) - 1;
    const int count = int(parts.width * parts.height) * imagingtest::ChannelsOf(c.colorType);
    // The multiplier spreads neighbouring values and the remainder keeps them in range: at 8 bits,
    // i = 7 gives 259 % 256 = 3. Neighbours that differ make a pixel put in the wrong place by a
    // pass visible.
    for (int i = 0; i < count; ++i) parts.samples.push_back((i * 37 + i / 13) % (top + 1));
    // A palette of top + 1 entries makes every index valid. The colours can all be the same
    // because only the layout and the indexes are compared.
    if (c.colorType == 3)
        for (int i = 0; i <= top; ++i) parts.plte.insert(parts.plte.end(), {1, 2, 3});
    const DecodedImage progressive = Decode(Build(parts));
    // Only this flag changes between the two files; Build then takes the same samples in the order
    // of the seven passes. The first pass has columns 0 and 8, so at 1 bit each of its rows fills
    // two bits of a byte.
    parts.interlaced = true;
    const DecodedImage interlaced = Decode(Build(parts));
    EXPECT_EQ(interlaced.layout, progressive.layout);
    EXPECT_EQ(interlaced.pixels, progressive.pixels);
}

// The depths cover the three ways PackRow writes a sample: packed below 8 bits, as one byte, and
// as two bytes, with one and with several channels.
INSTANTIATE_TEST_SUITE_P(Formats, PngInterlaced,
                         ::testing::Values(InterlaceCase{3, 1}, InterlaceCase{3, 4},
                                           InterlaceCase{3, 8}, InterlaceCase{0, 2},
                                           InterlaceCase{0, 16}, InterlaceCase{2, 8},
                                           InterlaceCase{6, 8}, InterlaceCase{4, 16}),
                         [](const auto& info) {
                             return "type" + std::to_string(info.param.colorType) + "_bits" +
                                    std::to_string(info.param.bitDepth);
                         });

struct RoundTripCase {
    int entries;
    int fileBits; // the bit depth the writer chooses
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.entries << " entries";
}

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A palette picture reads back index for index and entry for entry, alpha too, written at the
// smallest depth that holds its palette.
TEST_P(PngRoundTrip, PalettePictureReadsBackEqual) {
    const RoundTripCase& c = GetParam();
    DecodedImage image{.width = 7, .height = 3, .layout = Layout::Indexed8};
    for (int i = 0; i < c.entries; ++i) image.palette.push_back(EntryOf(i));
    // Entry 1 is partly and entry 2 fully transparent, so both kinds of alpha have to survive. The
    // transparent index is set along with the zero alpha because the reader works it out from the
    // alphas; set alone, it would not come back.
    if (c.entries > 1) image.palette[1].alpha = 100;
    if (c.entries > 2) {
        image.palette[2].alpha = 0;
        image.transparentIndex = 2;
    }
    // 21 is 7 x 3 pixels. The remainder keeps each index inside the palette, and with a single
    // entry all of them are 0.
    for (int i = 0; i < 21; ++i) image.pixels.push_back(std::uint8_t((i * 11) % c.entries));

    const Bytes file = imaging::EncodePng(image, {});
    // IHDR's bit depth is byte 24: 8 bytes of signature, 4 of length, 4 of type, then 4 each of
    // width and height come before it. The size is asserted first so that the index stays inside
    // the file.
    ASSERT_GT(file.size(), 25u);
    EXPECT_EQ(file[24], c.fileBits) << "IHDR bit depth";
    const DecodedImage back = Decode(file);
    EXPECT_EQ(back.layout, Layout::Indexed8);
    EXPECT_EQ(back.palette, image.palette);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.transparentIndex, image.transparentIndex);
}

// The sizes lie on both sides of each step in depth: 2 and 3, 4 and 5, 16 and 17. PNG has no
// palette depth between 4 and 8 bits, so 17 entries already need 8.
INSTANTIATE_TEST_SUITE_P(PaletteSizes, PngRoundTrip,
                         ::testing::Values(RoundTripCase{1, 1}, RoundTripCase{2, 1},
                                           RoundTripCase{3, 2}, RoundTripCase{4, 2},
                                           RoundTripCase{5, 4}, RoundTripCase{16, 4},
                                           RoundTripCase{17, 8}, RoundTripCase{256, 8}),
                         [](const auto& info) {
                             return "entries" + std::to_string(info.param.entries);
                         });

TEST(PngRoundTripTrueColour, RgbAndRgbaReadBackEqual) {
    for (Layout layout : {Layout::Rgb24, Layout::Rgba32}) {
        DecodedImage image{.width = 5, .height = 4, .layout = layout};
        // Stride() is the bytes of one row, and the picture has 4 rows.
        image.pixels.resize(image.Stride() * 4);
        // As 29 is odd, the byte values repeat only after 256 steps, so swapped channels or rows
        // show. In the RGBA picture the alphas vary as well, and a writer that dropped them would
        // fail.
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = std::uint8_t(i * 29);
        const DecodedImage back = Decode(imaging::EncodePng(image, {}));
        EXPECT_EQ(back.layout, layout);
        EXPECT_EQ(back.pixels, image.pixels);
    }
}

TEST(PngEncode, RefusesInconsistentPictures) {
    DecodedImage outside{.width = 2, .height = 1, .layout = Layout::Indexed8};
    // One entry, so index 1 in the pixels is the first one past the palette.
    outside.palette = {EntryOf(0)};
    outside.pixels = {0, 1};
    EXPECT_THROW(imaging::EncodePng(outside, {}), EInvalidGraphicOperation);
    // A default picture has no pixels to write. Both refusals are EInvalidGraphicOperation, unlike
    // the EInvalidGraphic raised for a bad file.
    EXPECT_THROW(imaging::EncodePng(DecodedImage{}, {}), EInvalidGraphicOperation);
}

// A small valid file to break: 4 x 3 RGB.
Bytes GoodRgb() {
    PngParts parts{.width = 4, .height = 3, .bitDepth = 8, .colorType = 2};
    // 36 samples are 4 x 3 pixels of three channels.
    parts.samples.assign(36, 90);
    return Build(parts);
}

// The offset of a chunk's type in a file.
std::size_t ChunkAt(const Bytes& file, const char* type) {
    // A string that takes its length from the iterators can hold the zero bytes of the file. The
    // result is the first match, with the chunk's length in the 4 bytes before it and its data 4
    // bytes after. A missing type gives npos, which the callers do not check, so ask only for
    // chunks the file has.
    const std::string text(file.begin(), file.end());
    return text.find(type);
}

using imagingtest::FaultCase;

class PngFaults : public imagingtest::FaultFiles {};

// Each fault raises EInvalidGraphic naming the file, with a reason, and the picture keeps what
// it had.
TEST_P(PngFaults, RaiseInvalidGraphicAndKeepThePicture) {
    ExpectRefused(GoodRgb(), ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngFaults,
    ::testing::Values(
        FaultCase{"truncated_in_idat",
                  [] {
                      Bytes f = GoodRgb();
                      // Keeps the type and six bytes of data. A zlib stream is longer than that,
                      // with 2 bytes of header and 4 of checksum around its data, so the file ends
                      // inside the chunk.
                      f.erase(f.begin() + std::ptrdiff_t(ChunkAt(f, "IDAT") + 10), f.end());
                      return f;
                  },
                  "end of stream"},
        FaultCase{"no_iend",
                  [] {
                      Bytes f = GoodRgb();
                      // An empty chunk is 12 bytes: length, type and CRC. Without IEND the file
                      // stops right after a complete IDAT, so the pixels are whole and only the
                      // end is missing.
                      f.erase(f.end() - 12, f.end());
                      return f;
                  },
                  "after IDAT"},
        FaultCase{"idat_crc",
                  [] {
                      // The compressed pixels stay intact and only the stored CRC is changed, so
                      // the refusal has to come from the checksum and not from inflating.
                      Bytes f = GoodRgb();
                      f[ChunkAt(f, "IEND") - 5] ^= 0x01; // IDAT's CRC ends before IEND's length
                      return f;
                  },
                  "checksum"},
        FaultCase{"ihdr_crc",
                  [] {
                      Bytes f = GoodRgb();
                      // The 4 bytes of type and 13 of data, two 4-byte sizes and five single
                      // bytes, come before the CRC.
                      f[ChunkAt(f, "IHDR") + 4 + 13] ^= 0x01; // IHDR's CRC
                      return f;
                  },
                  "checksum"},
        FaultCase{"zlib_stream",
                  [] {
                      PngParts p{.width = 4, .height = 3, .bitDepth = 8, .colorType = 2};
                      Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                      // Put together without Build, which would compress real pixels. Chunk gives
                      // the bad data a correct CRC, so the fault gets past the checksum and is met
                      // by zlib: the low four bits of 0xAB are 11, where a zlib header must have
                      // 8.
                      for (const Bytes& c : {imagingtest::Chunk("IHDR", imagingtest::Ihdr(p)),
                                             imagingtest::Chunk("IDAT", Bytes(40, 0xAB)),
                                             imagingtest::Chunk("IEND", {})})
                          f.insert(f.end(), c.begin(), c.end());
                      return f;
                  },
                  "IDAT"},
        FaultCase{"no_plte",
                  [] {
                      // With plte left empty Build writes no PLTE chunk, although colour type 3
                      // requires one.
                      PngParts p{.width = 2, .bitDepth = 8, .colorType = 3, .samples = {0, 0}};
                      return Build(p);
                  },
                  "PLTE"},
        FaultCase{"index_past_plte",
                  [] {
                      PngParts p{.width = 2, .bitDepth = 2, .colorType = 3, .samples = {1, 3}};
                      // Six bytes make two entries, so sample 1 is the last valid index, while 3
                      // fits in 2 bits but lies past the palette.
                      p.plte = {1, 2, 3, 4, 5, 6};
                      return Build(p);
                  },
                  "outside the palette"},
        FaultCase{"signature_only",
                  [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; },
                  "end of stream"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::uint32_t width, height;
    int colorType;
};
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class PngLimits : public ::testing::TestWithParam<LimitCase> {};

// A header past the limits is refused from IHDR alone: the file has no pixels to give, and
// nothing of the claimed size is allocated.
TEST_P(PngLimits, RefusedBeforeAllocating) {
    const LimitCase& c = GetParam();
    // No samples are given, so the chunks are put together here: Build would read a sample for
    // every pixel of the claimed size.
    PngParts parts{.width = c.width, .height = c.height, .bitDepth = 8, .colorType = c.colorType};
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {imagingtest::Chunk("IHDR", imagingtest::Ihdr(parts)),
                               imagingtest::Chunk("IDAT", Bytes{0x78, 0x9C, 0x03, 0, 0, 0, 0, 1}),
                               imagingtest::Chunk("IEND", {})})
        file.insert(file.end(), chunk.begin(), chunk.end());
    bmptest::AllocationProbe probe;
    // Caught by hand rather than with EXPECT_THROW because the reason is examined too. An
    // exception of another type leaves the test and fails it.
    try {
        Decode(file);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& fault) {
        EXPECT_FALSE(fault.Reason.empty());
        // Without this, a refusal for the missing pixels would pass as well, though it would come
        // too late to show that the size was checked.
        EXPECT_NE(fault.Reason.find("limit"), std::string::npos) << fault.Reason;
    }
    // At most 1 MiB in one piece, where the 20000 x 20000 RGBA header claims 1.6 billion bytes of
    // pixels.
    EXPECT_LT(probe.largest(), std::size_t(1) << 20);
}

INSTANTIATE_TEST_SUITE_P(Headers, PngLimits,
                         ::testing::Values(LimitCase{"side", 100000, 100000, 2},
                                           LimitCase{"bytes", 20000, 20000, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

class PngGraphic : public imagingtest::FormatFiles {};

// Alpha is composed onto the background colour when the picture becomes a bitmap.
TEST_F(PngGraphic, AlphaComposedOntoTheBackground) {
    // Three pixels: opaque red, blue at alpha 128 and fully transparent green.
    PngParts parts{.width = 3,
                   .bitDepth = 8,
                   .colorType = 6,
                   .samples = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0}};
    TPngImage png;
    png.LoadFromFile(Write("alpha.png", Build(parts)));
    // Over white the blue pixel keeps 255 in blue, while red and green get 255 * 127 / 255 = 127;
    // over black blue becomes 128 and the others 0. The transparent pixel takes the background
    // alone, so its green must not show. The fourth byte is 255 throughout, as the result is
    // opaque.
    struct {
        TColor background;
        std::vector<int> bgr; // the bitmap's bytes, blue first
    } cases[] = {
        {clWhite, {0, 0, 255, 255, 255, 127, 127, 255, 255, 255, 255, 255}},
        {clBlack, {0, 0, 255, 255, 128, 0, 0, 255, 0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        // Set before Assign, where the composing is done. The same png serves both backgrounds,
        // which shows that the first conversion leaves its alpha untouched.
        png.SetBackgroundColor(c.background);
        TBitmap bitmap;
        bitmap.Assign(&png);
        // Asserted before the row is read, since the 12 bytes below are three pixels only at 4
        // bytes each.
        ASSERT_EQ(bitmap.PixelFormat(), pf32bit);
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(0));
        EXPECT_EQ(std::vector<int>(row, row + 12), c.bgr);
    }
}

TEST_F(PngGraphic, PalettePictureBecomesAnEightBitBitmap) {
    PngParts parts{.width = 3,
                   .height = 2,
                   .bitDepth = 2,
                   .colorType = 3,
                   .samples = {0, 1, 2, 2, 1, 0},
                   .plte = {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    TPicture picture;
    picture.LoadFromFile(Write("palette.png", Build(parts)));
    ASSERT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
    TBitmap bitmap;
    bitmap.Assign(picture.Graphic());
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    for (int y = 0; y < 2; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        // The file packs four indexes to a byte, the bitmap holds one a byte, and their values
        // must not change on the way.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], parts.samples[std::size_t(y * 3 + x)]);
    }
    // The last PLTE triple. Its three values differ, so exchanging red and blue would show.
    EXPECT_EQ(bitmap.PaletteColors()[2], RGB(70, 80, 90));
}

TEST_F(PngGraphic, SavedFileReadsBack) {
    PngParts parts{.width = 2,
                   .height = 2,
                   .bitDepth = 8,
                   .colorType = 2,
                   .samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    TPngImage png;
    png.LoadFromFile(Write("in.png", Build(parts)));
    const std::string out = (dir / "out.png").string();
    png.SaveToFile(out);
    TPicture picture;
    picture.LoadFromFile(out);
    auto* back = dynamic_cast<TPngImage*>(picture.Graphic());
    ASSERT_NE(back, nullptr);
    // Compared with the picture as loaded, so this tests only the saving and reading back.
    EXPECT_EQ(back->Image().pixels, png.Image().pixels);
}

// Reading reports its start, rows done in rising percentages up to 100, and its end.
TEST_F(PngGraphic, ReadingReportsProgress) {
    PngParts parts{.width = 3, .height = 200, .bitDepth = 8, .colorType = 0};
    // One grey sample for each of 3 x 200 pixels.
    parts.samples.assign(600, 5);
    TPngImage png;
    std::vector<std::pair<TProgressStage, int>> seen;
    // The handler holds seen by reference, so seen has to outlive the load. It is set before
    // LoadFromFile so that the starting call is caught too.
    png.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string&) { seen.emplace_back(stage, percent); };
    png.LoadFromFile(Write("tall.png", Build(parts)));
    // The start, the end and at least two steps between them. Asserted because front() and back()
    // need a list that is not empty.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().first, psStarting);
    EXPECT_EQ(seen.back().first, psEnding);
    // Below any percentage, so that a first report of 0 passes; if there were no running reports
    // at all, it would still be -1 at the check for 100.
    int last = -1;
    // Leaves out the first and last reports, checked above. Writing i + 1 < size() avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, psRunning);
        // Rising; the same percentage again only after a pause of slow rows.
        EXPECT_GE(seen[i].second, last);
        last = seen[i].second;
    }
    EXPECT_EQ(last, 100);
    // Two rows make one percent here, so a report for every row would give at least 200 entries,
    // with the start and the end on top.
    EXPECT_LT(seen.size(), 200u) << "told as the percentage moves on, not once a row";
}

} // namespace
