// Netpbm pictures: what each of P1 to P6 reads as at 8 and 16 bits, the writer's round trip,
// the faults and limits the reader refuses, and the graphic through TPicture.
#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PnmCodec.h"
#include "platform/imaging/TPNMImage.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::Layout;
using imagingtest::Bytes;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A header in text and the pixels as bytes after it.
Bytes Binary(const std::string& header, const std::vector<int>& bytes) {
    Bytes file = Text(header);
    for (int b : bytes) file.push_back(std::uint8_t(b));
    return file;
}

struct DecodeCase {
    const char* name;
    Bytes file;
    int width, height;
    Layout layout;
    std::vector<int> pixels; // grey indexes, or red, green, blue
};
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class PnmFiles : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PnmFiles, ReadAsTheFormatSays) {
    const DecodeCase& c = GetParam();
    const DecodedImage image = imaging::DecodePnm(c.file, {}, {});
    ASSERT_EQ(image.layout, c.layout);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(std::vector<int>(image.pixels.begin(), image.pixels.end()), c.pixels);
    if (c.layout == Layout::Indexed8) {
        EXPECT_EQ(image.palette, imaging::Greys());
    }
    EXPECT_EQ(image.transparentIndex, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PnmFiles,
    ::testing::Values(
        // Digits of a plain bitmap need no space between them; 1 is black.
        DecodeCase{"p1_comments_and_packed_digits",
                   Text("P1 # a comment\n3 2\n# another\n101\n0 1 1\n"),
                   3,
                   2,
                   Layout::Indexed8,
                   {0, 255, 0, 255, 0, 0}},
        // Ten pixels a row: the second byte of each row is part-filled and its padding ignored.
        DecodeCase{"p4_row_padding",
                   Binary("P4\n10 2\n", {0b10110000, 0b01111111, 0b00000000, 0b11000000}),
                   10,
                   2,
                   Layout::Indexed8,
                   {0,   255, 0,   0,   255, 255, 255, 255, 255, 0,
                    255, 255, 255, 255, 255, 255, 255, 255, 0,   0}},
        // A maximum of 15 scaled to 255, rounded: 7 of 15 is 119.
        DecodeCase{"p2_maximum_15",
                   Text("P2\n4 1\n15\n0 7 8 15\n"),
                   4,
                   1,
                   Layout::Indexed8,
                   {0, 119, 136, 255}},
        DecodeCase{"p5_8_bit",
                   Binary("P5 3 1 255\n", {0, 128, 255}),
                   3,
                   1,
                   Layout::Indexed8,
                   {0, 128, 255}},
        // The header's last space may be a byte the pixels would also read as a sample.
        DecodeCase{"p5_pixel_looks_like_space",
                   Binary("P5\n2 1\n255\n", {'\n', ' '}),
                   2,
                   1,
                   Layout::Indexed8,
                   {10, 32}},
        // Two bytes a sample, high first: 32767 of 65535 rounds down to 127, 32896 is 128.
        DecodeCase{"p5_16_bit",
                   Binary("P5\n3 1\n65535\n", {0x7F, 0xFF, 0x80, 0x80, 0xFF, 0xFF}),
                   3,
                   1,
                   Layout::Indexed8,
                   {127, 128, 255}},
        DecodeCase{"p3_maximum_1000",
                   Text("P3\n2 1\n1000\n1000 0 500\n2 998 0\n"),
                   2,
                   1,
                   Layout::Rgb24,
                   {255, 0, 128, 1, 254, 0}},
        DecodeCase{"p6_8_bit",
                   Binary("P6\n1 2\n255\n", {1, 2, 3, 250, 251, 252}),
                   1,
                   2,
                   Layout::Rgb24,
                   {1, 2, 3, 250, 251, 252}},
        DecodeCase{"p6_16_bit",
                   Binary("P6\n1 1\n4095\n", {0x0F, 0xFF, 0x08, 0x00, 0x00, 0x10}),
                   1,
                   1,
                   Layout::Rgb24,
                   {255, 128, 1}},
        // Netpbm files may hold several pictures one after the other: the first is read.
        DecodeCase{"second_picture_ignored",
                   Binary("P5 1 1 255\n", {9, 'P', '5', ' ', '1'}),
                   1,
                   1,
                   Layout::Indexed8,
                   {9}}),
    [](const auto& info) { return std::string(info.param.name); });

// A grey picture written and read back: the same greys; colours and alpha as P6 on white.
TEST(PnmRoundTrip, GreysAsP5AndTheRestAsP6) {
    DecodedImage grey{.width = 5, .height = 3, .layout = Layout::Indexed8};
    grey.palette = imaging::Greys();
    for (int i = 0; i < 15; ++i) grey.pixels.push_back(std::uint8_t(i * 17));
    const Bytes p5 = imaging::EncodePnm(grey, {});
    EXPECT_EQ(std::string(p5.begin(), p5.begin() + 2), "P5");
    EXPECT_EQ(imaging::DecodePnm(p5, {}, {}).pixels, grey.pixels);

    // A palette of colours, one of them half transparent: written as its colours on white.
    DecodedImage colours{.width = 2,
                         .height = 1,
                         .layout = Layout::Indexed8,
                         .palette = {{10, 20, 30, 255}, {0, 100, 200, 128}},
                         .pixels = {1, 0}};
    const DecodedImage back = imaging::DecodePnm(imaging::EncodePnm(colours, {}), {}, {});
    ASSERT_EQ(back.layout, Layout::Rgb24);
    EXPECT_EQ(back.pixels, (std::vector<std::uint8_t>{127, 177, 227, 10, 20, 30}));

    DecodedImage rgba{.width = 1, .height = 1, .layout = Layout::Rgba32, .pixels = {0, 0, 0, 0}};
    EXPECT_EQ(imaging::DecodePnm(imaging::EncodePnm(rgba, {}), {}, {}).pixels,
              (std::vector<std::uint8_t>{255, 255, 255}));
    DecodedImage rgb{
        .width = 2, .height = 1, .layout = Layout::Rgb24, .pixels = {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(imaging::DecodePnm(imaging::EncodePnm(rgb, {}), {}, {}).pixels, rgb.pixels);
}

TEST(PnmEncode, RefusesEmptyAndInconsistentPictures) {
    EXPECT_THROW(imaging::EncodePnm(DecodedImage{}, {}), EInvalidGraphicOperation);
    DecodedImage outside{.width = 1,
                         .height = 1,
                         .layout = Layout::Indexed8,
                         .palette = {{1, 2, 3, 255}},
                         .pixels = {1}};
    EXPECT_THROW(imaging::EncodePnm(outside, {}), EInvalidGraphicOperation);
}

// The two-letter signature takes only P1 to P6 followed by a space or a comment.
TEST(PnmSignature, TakesOnlyTheSixKinds) {
    for (const char* yes : {"P1\n", "P4 ", "P6#", "P3\t"})
        EXPECT_TRUE(imaging::HasPnmSignature(Text(yes))) << yes;
    for (const char* no : {"P7\n", "P0 ", "P6x", "P5", "p5 ", "BM"})
        EXPECT_FALSE(imaging::HasPnmSignature(Text(no))) << no;
}

Bytes GoodPnm() {
    return Binary("P5\n2 2\n255\n", {1, 2, 3, 4});
}

using imagingtest::FaultCase;

class PnmFaults : public imagingtest::FaultFiles {};

TEST_P(PnmFaults, RaiseInvalidGraphicAndKeepThePicture) {
    ExpectRefused(GoodPnm(), ".pgm");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PnmFaults,
    ::testing::Values(
        FaultCase{"no_height", [] { return Text("P5\n2 "); }, "ends before the height"},
        FaultCase{"width_not_a_number", [] { return Text("P6\nx 2 255\n"); },
                  "width is not a number"},
        FaultCase{"zero_width", [] { return Text("P2 0 3 255\n"); }, "no pixels"},
        FaultCase{"zero_maximum", [] { return Text("P2 1 1 0\n0\n"); }, "maximum sample is 0"},
        FaultCase{"maximum_past_16_bits", [] { return Text("P5 1 1 65536\n"); }, "more than 65535"},
        FaultCase{"no_space_after_header", [] { return Text("P5 1 1 255"); },
                  "no space after the header"},
        // A short file claiming a large picture is refused before the pixels are allocated.
        FaultCase{"pixels_end_early",
                  [] {
                      return Binary("P6 4000 4000 255\n", {1, 2, 3});
                  },
                  "pixels end early"},
        FaultCase{"plain_pixels_end_early", [] { return Text("P3 2000 2000 255\n1 2 3\n"); },
                  "pixels end early"},
        FaultCase{"sample_above_maximum", [] { return Text("P2 2 1 10\n3 11\n"); },
                  "above the maximum"},
        FaultCase{"binary_sample_above_maximum",
                  [] {
                      return Binary("P5 2 1 300\n", {0, 1, 1, 45});
                  },
                  "above the maximum"},
        FaultCase{"plain_bitmap_digit", [] { return Text("P1 2 1\n0 2\n"); }, "not 0 or 1"},
        FaultCase{"plain_sample_not_a_number", [] { return Text("P2 2 1 9\n3 x\n"); },
                  "sample is not a number"},
        FaultCase{"over_side_limit", [] { return Binary("P5 40000 1 255\n", {1}); },
                  "larger than the limit: 40000 x 1"}),
    [](const auto& info) { return std::string(info.param.name); });

class PnmGraphic : public imagingtest::FormatFiles {};

// Over the pixel cap from the header alone, nothing allocated; a picture's own limit is
// applied exactly.
TEST_F(PnmGraphic, LimitsAreCheckedFromTheHeader) {
    ExpectBombRefused("bomb.ppm", Text("P6 30000 30000 255\n"));
    TPicture picture;
    const std::string ten = Write("ten.ppm", Binary("P6 10 10 255\n", std::vector<int>(300, 7)));
    picture.Limits.MaxBytes = 299;
    EXPECT_THROW(picture.LoadFromFile(ten), EPictureTooLarge);
    picture.Limits.MaxBytes = 300;
    picture.LoadFromFile(ten);
    EXPECT_EQ(picture.Width(), 10);
}

// Found by content whatever the name, and progress told up to 100.
TEST_F(PnmGraphic, ReadByContentWithProgress) {
    TPicture picture;
    picture.LoadFromFile(Write("grey.data", GoodPnm()));
    auto* pnm = dynamic_cast<TPNMImage*>(picture.Graphic());
    ASSERT_NE(pnm, nullptr);
    EXPECT_EQ(pnm->Image().pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    std::vector<int> told;
    const DecodedImage tall =
        imaging::DecodePnm(Binary("P5 1 300 255\n", std::vector<int>(300, 5)), {},
                           [&told](int percent) { told.push_back(percent); });
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 100);
    EXPECT_EQ(tall.height, 300);
}

} // namespace
