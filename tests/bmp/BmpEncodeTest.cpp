// The writer (round trips, the exact bytes of a small file, refused images) and the colour of
// a decoded pixel.
#include "platform/bmp/BmpImage.h"
#include "tests/bmp/GoodFiles.h"

#include <gtest/gtest.h>

using namespace ximage3;

namespace {

using bmp::BmpImage;
using bmp::DecodeBmp;
using bmp::EncodeBmp;
using bmp::Rgba;
using bmp::Rgbq;
using bmptest::GoodFile;
using V = std::vector<std::uint8_t>;

// Compares with EXPECT rather than ASSERT, so one run reports every field that differs. topDown
// and colorsInFile are left out because they describe the file and not the picture: a round trip
// may change both, and RoundTripTest checks them on its own.
void ExpectSamePicture(const BmpImage& a, const BmpImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.bitsPerPixel, b.bitsPerPixel);
    EXPECT_EQ(a.stride, b.stride);
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.redMask, b.redMask);
    EXPECT_EQ(a.greenMask, b.greenMask);
    EXPECT_EQ(a.blueMask, b.blueMask);
    EXPECT_EQ(a.alphaMask, b.alphaMask);
    EXPECT_EQ(a.pixels, b.pixels);
}

// Reads four bytes, lowest first, so 56, 0, 0, 0 gives 56. The last byte is cast before the shift
// because a uint8_t promotes to int, where 0x80 << 24 would not fit. There is no bounds check: at
// + 3 must lie inside the file.
std::uint32_t U32At(const V& file, std::size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
           static_cast<std::uint32_t>(file[at + 3]) << 24;
}

class RoundTripTest : public testing::TestWithParam<GoodFile> {};

// Every decoded format written and read again gives the same picture, and writing that gives
// the same bytes.
TEST_P(RoundTripTest, ReadsBackTheSamePicture) {
    const BmpImage image = DecodeBmp(bmptest::Build(GetParam().layout));
    const V written = EncodeBmp(image);
    const BmpImage back = DecodeBmp(written);
    ExpectSamePicture(back, image);
    // The writer stores rows bottom-up whatever the source did, so only the flag may differ from
    // the decoded image; the pixels compared above must not.
    EXPECT_FALSE(back.topDown);
    // Every entry of the decoded table is written. A source with 3 colours at 8 bits decodes to
    // 256 entries, so the second file holds 256.
    EXPECT_EQ(back.colorsInFile, image.colors.size());
    EXPECT_EQ(EncodeBmp(back), written);
    // A 40-byte header unless an alpha mask needs the 56-byte one.
    EXPECT_EQ(U32At(written, 14), image.alphaMask != 0 ? 56u : 40u);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, testing::ValuesIn(bmptest::GoodFiles()),
                         [](const testing::TestParamInfo<GoodFile>& info) {
                             // GoogleTest builds the test's name from this, so names must be
                             // unique and consist of letters, digits and underscores.
                             return info.param.name;
                         });

// Builds an image whose fields agree with each other, for tests to alter. The caller must pass
// stride * height bytes, padding included, as nothing here checks it: 2 x 2 at 8 bits has a stride
// of 4 and needs 8 bytes.
BmpImage Image(std::int32_t width, std::int32_t height, std::uint16_t bpp, V pixels) {
    BmpImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bpp;
    image.stride = bmp::RowStride(width, bpp);
    image.pixels = std::move(pixels);
    // Indexed depths start with a full table of 1 << bpp entries, 16 of them at 4 bits; tests
    // overwrite the entries they need.
    if (bpp <= 8) image.colors.resize(1u << bpp);
    if (bpp == 16) {
        image.redMask = 0x7C00;
        image.greenMask = 0x03E0;
        image.blueMask = 0x001F;
    }
    if (bpp == 32) {
        image.redMask = 0xFF0000;
        image.greenMask = 0xFF00;
        image.blueMask = 0xFF;
    }
    return image;
}

// Compares the whole file byte by byte, so a change to any header field shows here even when the
// reader would accept it.
TEST(EncodeBmp, WritesA40ByteHeaderTheTableAndPaddedRows) {
    BmpImage image = Image(1, 1, 8, V{1, 0, 0, 0});
    image.colors = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // The pixel data begins at 14 + 40 + 2 * 4 = 62, and one padded row of 4 bytes makes the size
    // 66.
    const V expected = {
        'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, // file header: size 66, data at 62
        40,  0,   0,  0, 1, 0, 0, 0, 1, 0, 0,  0,       // header size, width 1, height 1
        1,   0,   8,  0, 0, 0, 0, 0, 4, 0, 0,  0,       // planes, 8 bits, BI_RGB, 4 bytes
        0,   0,   0,  0, 0, 0, 0, 0, 2, 0, 0,  0, 0, 0,
        0,   0,                      // resolution, 2 colours used, important
        1,   2,   3,  4, 5, 6, 7, 8, // the colour table as it is
        1,   0,   0,  0,             // the row, padded to 4 bytes
    };
    EXPECT_EQ(EncodeBmp(image), expected);
}

TEST(EncodeBmp, WritesOnlyTheTableTheImageHas) {
    // The second pixel uses index 2, the last entry of the three-entry table, so losing an entry
    // would change its colour.
    BmpImage image = Image(2, 1, 8, V{0, 2, 0, 0});
    image.colors = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
    const BmpImage back = DecodeBmp(EncodeBmp(image));
    EXPECT_EQ(back.colorsInFile, 3u);
    // An ASSERT, because the next lines index the table and must not run on a shorter one. The
    // reader fills the table up to 256 entries, and those the file lacks are zero.
    ASSERT_EQ(back.colors.size(), 256u);
    EXPECT_EQ(back.colors[2], (Rgbq{3, 3, 3, 0}));
    EXPECT_EQ(back.colors[3], Rgbq{});
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(EncodeBmp, WritesZeroesAfterTheLastPixelOfARow) {
    // Three one-bit pixels occupy the top three bits of the first byte, so 0xFF becomes 0xE0. The
    // other five bits and the three padding bytes must be cleared although the image has them set.
    // The row is the file's last four bytes.
    const V written = EncodeBmp(Image(3, 1, 1, V{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(V(written.end() - 4, written.end()), (V{0xE0, 0, 0, 0}));
}

struct MaskLayout {
    std::string name;
    std::uint16_t bpp;
    // In the order red, green, blue, alpha; an alpha mask of 0 means the format has no alpha.
    std::uint32_t masks[4];
    std::uint32_t headerSize;
    std::uint32_t compression;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const MaskLayout& c, std::ostream* os) {
    *os << c.name;
}

class MaskLayoutTest : public testing::TestWithParam<MaskLayout> {};

TEST_P(MaskLayoutTest, ChoosesTheHeaderThatHoldsTheMasks) {
    const MaskLayout& m = GetParam();
    // One 16-bit pixel fills two bytes of a four-byte row. The other two must be zero here, since
    // the writer clears padding and ExpectSamePicture compares whole rows.
    BmpImage image = Image(1, 1, m.bpp, m.bpp == 16 ? V{0x5A, 0x5A, 0, 0} : V(4, 0x5A));
    image.redMask = m.masks[0];
    image.greenMask = m.masks[1];
    image.blueMask = m.masks[2];
    image.alphaMask = m.masks[3];
    const V written = EncodeBmp(image);
    EXPECT_EQ(U32At(written, 14), m.headerSize);
    // The compression field lies 16 bytes into the header, which follows the 14-byte file header:
    // 14 + 16 = 30.
    EXPECT_EQ(U32At(written, 30), m.compression);
    ExpectSamePicture(DecodeBmp(written), image);
}

// Compression 0 is expected only for the usual masks of a depth, 5-5-5 at 16 bits and red-high at
// 32. Other masks must be stored, which gives 3; xbgr8888 has the same depth as xrgb8888 but swaps
// red and blue. An alpha mask also calls for the 56-byte header.
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskLayoutTest,
    testing::Values(MaskLayout{"rgb555", 16, {0x7C00, 0x3E0, 0x1F, 0}, 40, 0},
                    MaskLayout{"rgb565", 16, {0xF800, 0x7E0, 0x1F, 0}, 40, 3},
                    MaskLayout{"argb4444", 16, {0xF00, 0xF0, 0xF, 0xF000}, 56, 3},
                    MaskLayout{"xrgb8888", 32, {0xFF0000, 0xFF00, 0xFF, 0}, 40, 0},
                    MaskLayout{"xbgr8888", 32, {0xFF, 0xFF00, 0xFF0000, 0}, 40, 3},
                    MaskLayout{"argb8888", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 56, 3}),
    [](const testing::TestParamInfo<MaskLayout>& info) { return info.param.name; });

struct BadImage {
    std::string name;
    BmpImage image;
};

void PrintTo(const BadImage& c, std::ostream* os) {
    *os << c.name;
}

// Takes the image by value, so each change is made to a copy and the shared constants below stay
// as they are for the next case.
template <class F>
BmpImage With(BmpImage image, F change) {
    change(image);
    return image;
}

class BadImageTest : public testing::TestWithParam<BadImage> {};

TEST_P(BadImageTest, IsRefused) {
    EXPECT_THROW((void)EncodeBmp(GetParam().image), EInvalidGraphic);
}

const BmpImage kGood8 = Image(2, 2, 8, V(8, 0));
const BmpImage kGood16 = Image(1, 1, 16, V(4, 0));

// Each case breaks one rule, mostly by the smallest step: 7 and 9 bytes surround the exact 8, a
// table of 17 is one more than 4 bits can index, and 0x10000 is the first bit above a 16-bit
// pixel. The green mask 0x7FE0 covers the red bits 0x7C00.
INSTANTIATE_TEST_SUITE_P(
    Inconsistent, BadImageTest,
    testing::Values(
        BadImage{"bit_count_7", With(kGood8, [](BmpImage& i) { i.bitsPerPixel = 7; })},
        BadImage{"width_0", With(kGood8, [](BmpImage& i) { i.width = 0; })},
        BadImage{"height_negative", With(kGood8, [](BmpImage& i) { i.height = -2; })},
        BadImage{"stride_too_small", With(kGood8, [](BmpImage& i) { i.stride = 2; })},
        BadImage{"stride_too_large", With(kGood8,
                                          [](BmpImage& i) {
                                              // The buffer grows along with the stride, 2 rows * 8
                                              // = 16 bytes, so the sizes agree and only the stride
                                              // itself can be the reason for the refusal.
                                              i.stride = 8;
                                              i.pixels.resize(16);
                                          })},
        BadImage{"pixels_short", With(kGood8, [](BmpImage& i) { i.pixels.resize(7); })},
        BadImage{"pixels_long", With(kGood8, [](BmpImage& i) { i.pixels.resize(9); })},
        BadImage{"no_colour_table", With(kGood8, [](BmpImage& i) { i.colors.clear(); })},
        BadImage{"table_over_range",
                 With(Image(1, 1, 4, V(4, 0)), [](BmpImage& i) { i.colors.resize(17); })},
        BadImage{"masks_overlap", With(kGood16, [](BmpImage& i) { i.greenMask = 0x7FE0; })},
        BadImage{"mask_zero", With(kGood16, [](BmpImage& i) { i.blueMask = 0; })},
        BadImage{"mask_beyond_16_bits", With(kGood16, [](BmpImage& i) { i.alphaMask = 0x10000; })}),
    [](const testing::TestParamInfo<BadImage>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// ColorAt.

struct ColourCase {
    std::string name;
    BmpImage image;
    std::int32_t x;
    // Written red, green, blue, alpha, whereas table entries and pixel bytes start with blue: the
    // entry {10, 20, 30, 0} is expected as {30, 20, 10, 255}.
    Rgba expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

// Makes one row whose width follows from the byte count, so 4 bytes at 16 bits are 2 pixels and
// trailing zero bytes count as pixels too. The byte count must be a multiple of 4 to match the
// stride.
BmpImage Masked(std::uint16_t bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a, V pixels) {
    BmpImage image = Image(static_cast<std::int32_t>(pixels.size() * 8 / bpp), 1, bpp, pixels);
    image.redMask = r;
    image.greenMask = g;
    image.blueMask = b;
    image.alphaMask = a;
    return image;
}

BmpImage Indexed(std::uint16_t bpp, V pixels) {
    BmpImage image = Image(static_cast<std::int32_t>(pixels.size() * 8 / bpp), 1, bpp, pixels);
    image.colors[0] = {10, 20, 30, 0};
    image.colors[1] = {40, 50, 60, 0};
    // The last entry checks the highest index, and its fourth byte 0xEE must not turn up as alpha,
    // which is expected to be 255. A two-entry table is skipped, since its last entry is entry 1,
    // set just above.
    if (image.colors.size() > 2) image.colors.back() = {70, 80, 90, 0xEE};
    return image;
}

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, GivesTheColourOfThePixel) {
    const ColourCase& c = GetParam();
    // For 64-bit pixels 0x2000 stands for 1.0. Red 0x1000 is 0.5 and gives 188 through sRGB, while
    // the same value as alpha gives 128 because alpha stays linear. 0xE000 is negative and clamps
    // to 0; 0x4000 is 2.0 and clamps to 255.
    const Rgba got = bmp::ColorAt(c.image, c.x, 0);
    EXPECT_EQ(got, c.expected) << "got " << int(got.red) << "," << int(got.green) << ","
                               << int(got.blue) << "," << int(got.alpha);
}

// Indexed pixels start at the high bits: 0x40 at one bit is 0 and then 1. Masked channels are
// scaled to 0..255 and rounded: 16 of 31 gives 131.6 and so 132, 1 of 63 gives 4, and 512 of 1023
// gives 127.6 and so 0x80. Where the alpha mask is 0 the result is opaque, whatever the unused
// bits hold.
INSTANTIATE_TEST_SUITE_P(
    Formats, ColourTest,
    testing::Values(
        ColourCase{"bit1_first", Indexed(1, V{0x40, 0, 0, 0}), 0, {30, 20, 10, 255}},
        ColourCase{"bit1_second", Indexed(1, V{0x40, 0, 0, 0}), 1, {60, 50, 40, 255}},
        ColourCase{"bit2_third", Indexed(2, V{0x0C, 0, 0, 0}), 2, {90, 80, 70, 255}},
        ColourCase{"bit2_second", Indexed(2, V{0x10, 0, 0, 0}), 1, {60, 50, 40, 255}},
        ColourCase{"bit4_high_nibble", Indexed(4, V{0xF1, 0, 0, 0}), 0, {90, 80, 70, 255}},
        ColourCase{"bit4_low_nibble", Indexed(4, V{0xF1, 0, 0, 0}), 1, {60, 50, 40, 255}},
        ColourCase{"bit8_last_entry", Indexed(8, V{0, 255, 0, 0}), 1, {90, 80, 70, 255}},
        ColourCase{"bit24", Image(1, 1, 24, V{1, 2, 3, 0}), 0, {3, 2, 1, 255}},
        ColourCase{"rgb555_white",
                   Masked(16, 0x7C00, 0x3E0, 0x1F, 0, V{0xFF, 0x7F, 0, 0}),
                   0,
                   {255, 255, 255, 255}},
        ColourCase{"rgb555_top_bit_ignored",
                   Masked(16, 0x7C00, 0x3E0, 0x1F, 0, V{0x1F, 0x80, 0, 0}),
                   0,
                   {0, 0, 255, 255}},
        ColourCase{"rgb555_half",
                   Masked(16, 0x7C00, 0x3E0, 0x1F, 0, V{0x10, 0x42, 0, 0}),
                   0,
                   {132, 132, 132, 255}},
        ColourCase{"rgb565_least_green",
                   Masked(16, 0xF800, 0x7E0, 0x1F, 0, V{0x20, 0x00, 0, 0}),
                   0,
                   {0, 4, 0, 255}},
        ColourCase{"argb4444",
                   Masked(16, 0xF00, 0xF0, 0xF, 0xF000, V{0x23, 0xF1, 0xBC, 0x0A}),
                   0,
                   {0x11, 0x22, 0x33, 0xFF}},
        ColourCase{"argb4444_transparent",
                   Masked(16, 0xF00, 0xF0, 0xF, 0xF000, V{0x23, 0xF1, 0xBC, 0x0A}),
                   1,
                   {0xAA, 0xBB, 0xCC, 0}},
        ColourCase{"xrgb8888_ignores_top_byte",
                   Masked(32, 0xFF0000, 0xFF00, 0xFF, 0, V{1, 2, 3, 4}),
                   0,
                   {3, 2, 1, 255}},
        ColourCase{"argb8888",
                   Masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, V{0x11, 0x22, 0x33, 0x80}),
                   0,
                   {0x33, 0x22, 0x11, 0x80}},
        ColourCase{"rgb101010_narrowed",
                   Masked(32, 0x3FF00000, 0xFFC00, 0x3FF, 0, V{0x01, 0x00, 0xF8, 0x3F}),
                   0,
                   {255, 0x80, 0, 255}},
        // 64 bits: blue, green, red, alpha in s2.13 linear light; colours through sRGB.
        ColourCase{"linear_half_red_opaque",
                   Image(1, 1, 64, V{0, 0, 0, 0, 0x00, 0x10, 0x00, 0x20}),
                   0,
                   {188, 0, 0, 255}},
        ColourCase{"linear_clamped_and_half_alpha",
                   Image(1, 1, 64, V{0x00, 0xE0, 0x00, 0x40, 0x00, 0x08, 0x00, 0x10}),
                   0,
                   {137, 255, 0, 128}},
        ColourCase{"linear_dark_end_is_straight",
                   Image(1, 1, 64, V{0x64, 0, 0x01, 0, 0, 0, 0xFF, 0x7F}),
                   0,
                   {0, 0, 29, 255}},
        ColourCase{"one_bit_channels",
                   Masked(16, 0x4, 0x2, 0x1, 0x8, V{0x0D, 0, 0, 0}),
                   0,
                   {255, 0, 255, 255}}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

// Rows of direct colours converted at once: ColorAt's colours at every pixel, in 3 and 4
// bytes, upwards and downwards, every byte after the last pixel cleared.
TEST(DirectRowsToBgr, GivesColorAtsColours) {
    std::vector<std::pair<std::string, BmpImage>> images;
    for (const bmptest::GoodFile& g : bmptest::GoodFiles()) {
        const BmpImage image = bmp::DecodeBmp(bmptest::Build(g.layout));
        if (image.bitsPerPixel == 16 || image.bitsPerPixel == 32 || image.bitsPerPixel == 64)
            images.emplace_back(g.name, image);
    }
    images.emplace_back("rgb101010",
                        Masked(32, 0x3FF00000, 0xFFC00, 0x3FF, 0, V{1, 0, 0xF8, 0x3F}));
    // The second pixel, 0x0002, sets green alone, so its one-bit alpha is 0; the first, 0x000D, is
    // opaque.
    images.emplace_back("one_bit_channels", Masked(16, 0x4, 0x2, 0x1, 0x8, V{0x0D, 0, 0x02, 0}));
    // Large enough for the 16-bit path that looks every value up in a table of its own.
    V many(2 * 8192);
    // The product is taken before the shift and only its low byte is kept: i = 1 gives 7919 >> 3 =
    // 989, stored as 0xDD. The 16384 bytes make 8192 pixels of 16 bits.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    images.emplace_back("rgb555_8192_pixels", Masked(16, 0x7C00, 0x3E0, 0x1F, 0, many));
    images.emplace_back("rgb565_8192_pixels", Masked(16, 0xF800, 0x7E0, 0x1F, 0, many));
    images.emplace_back("argb4444_8192_pixels", Masked(16, 0xF00, 0xF0, 0xF, 0xF000, many));
    for (const auto& [name, image] : images) {
        for (const int bytes : {3, 4}) {
            for (const bool upwards : {false, true}) {
                SCOPED_TRACE(name + " in " + std::to_string(bytes) + " bytes" +
                             (upwards ? ", upwards" : ""));
                // Five bytes more than the pixels need, so there is always a tail to be cleared: a
                // width of 2 in 3 bytes gives rows of 11.
                const std::size_t rowBytes = std::size_t(image.width) * bytes + 5;
                const std::size_t rows = std::size_t(image.height);
                // Filled with a value other than zero, so a tail byte the conversion leaves alone
                // is noticed.
                V out(rowBytes * rows, 0xCD);
                // The cast comes before the minus sign, as negating the unsigned size would wrap
                // round.
                const std::ptrdiff_t step = upwards ? -static_cast<std::ptrdiff_t>(rowBytes)
                                                    : static_cast<std::ptrdiff_t>(rowBytes);
                // Going upwards, the first source row lands in the last row of the buffer and a
                // negative step walks back to its start. Images of height 1 start at the same
                // place either way.
                std::uint8_t* first = upwards ? out.data() + (rows - 1) * rowBytes : out.data();
                bmp::DirectRowsToBgr(image, image.pixels.data(), rows, first, step, rowBytes,
                                     bytes);
                for (std::size_t row = 0; row < rows; ++row) {
                    // Follows the same walk as the conversion, so row means the same source row
                    // here and in ColorAt.
                    const std::uint8_t* start = first + static_cast<std::ptrdiff_t>(row) * step;
                    const std::uint8_t* p = start;
                    for (std::int32_t x = 0; x < image.width; ++x, p += bytes) {
                        const Rgba c = bmp::ColorAt(image, x, static_cast<std::int32_t>(row));
                        // Three bytes carry no alpha: only the colour is compared then.
                        const Rgba got{p[2], p[1], p[0], bytes == 4 ? p[3] : c.alpha};
                        EXPECT_EQ(got, c) << "pixel " << x << " of row " << row;
                    }
                    for (std::size_t i = std::size_t(image.width) * bytes; i < rowBytes; ++i)
                        EXPECT_EQ(start[i], 0) << "byte " << i << " of row " << row;
                }
            }
        }
    }
}

} // namespace
