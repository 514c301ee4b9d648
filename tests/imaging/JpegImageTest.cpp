// JPEG pictures: files made here by libjpeg's own writer read back as the pixels libjpeg gives
// (grey exactly, colour close), CMYK as its colours, the EXIF orientation applied, damaged and
// oversized files refused with the file's name, and our writer's files as libjpeg reads them.
#include "JpegWebpTestSupport.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/detail/ExifOrientation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <utility>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::DecodeJpeg;
using imaging::Layout;
using imagingtest::Bytes;
using imagingtest::ColourAt;
using imagingtest::Gradient;
using imagingtest::Near;
using imagingtest::Psnr;
using imagingtest::Rgb;
using imagingtest::Text;
using imagingtest::WithExif;
using imagingtest::WriteJpeg;
using imagingtest::WriteOptions;

// Left at the defaults on purpose of the limit cases further down: their expected reasons, such as
// the 32768 pixels a side, come from these values and change with them.
const imaging::DecodeLimits kLimits;

// What libjpeg itself decodes the file to (out: JCS_GRAYSCALE or JCS_RGB), and how it is stored.
struct Reference {
    // Rows top first without padding, in the layout DecodeJpeg uses, so that the two buffers can
    // be compared whole.
    Bytes pixels;
    // The colour space inside the file, before libjpeg converts it to the one asked for.
    J_COLOR_SPACE stored;
    bool progressive;
    // Sampling factors of the first two components; the chroma ones are 0 when the file has a
    // single component.
    int lumaH, lumaV, chromaH, chromaV;
};
// Decodes the file independently of the reader under test, to give the values it is compared with.
// Hand it only files that libjpeg can read: the standard error manager installed here ends the
// whole process on a fatal error instead of throwing.
Reference ReadWithLibjpeg(const Bytes& file, J_COLOR_SPACE out) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory and makes no copy, so the file has to stay alive
    // until the decompressor is destroyed.
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Filled in the order of the fields and only after jpeg_read_header, which is what sets these
    // values. The second component is looked at only if there is one.
    Reference r{{},
                info.jpeg_color_space,
                bool(info.progressive_mode),
                info.comp_info[0].h_samp_factor,
                info.comp_info[0].v_samp_factor,
                info.num_components > 1 ? info.comp_info[1].h_samp_factor : 0,
                info.num_components > 1 ? info.comp_info[1].v_samp_factor : 0};
    // This must stand between reading the header, which sets a default output colour space, and
    // starting the decompression, which fixes it.
    info.out_color_space = out;
    jpeg_start_decompress(&info);
    // The output width and component count are valid only once decompression has started: one byte
    // a pixel for grey, three for RGB.
    const std::size_t stride = std::size_t(info.output_width) * std::size_t(info.output_components);
    r.pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out
        // anew on each turn and the loop needs no counter.
        JSAMPROW row = r.pixels.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return r;
}

// Builds a picture whose indexes are its grey values, as the palette is the full ramp from 0 to
// 255. The values wrap at 256: in the top row x = 31 gives 248 and x = 32 gives 0, so wider
// pictures also contain a hard edge.
DecodedImage GreyGradient(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = Layout::Indexed8;
    image.pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.Row(y)[x] = std::uint8_t((x * 8 + y * 5) & 0xFF);
    // All 256 entries are needed, even for values not in the picture, because the tests expect the
    // reader's palette for grey files to equal this one.
    image.palette.resize(256);
    for (int i = 0; i < 256; ++i)
        image.palette[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255};
    return image;
}

// A file's first marker segment of `marker` (0xC0 for a baseline frame), as an offset to its
// first byte after the length.
std::size_t SegmentData(const Bytes& file, std::uint8_t marker) {
    // Walks from segment to segment, starting behind the two-byte start marker. The length is
    // stored high byte first and counts its own two bytes but not the marker's, so a segment of
    // length 16 at offset 2 is followed by one at 2 + 2 + 16 = 20. The walk ends at a byte that is
    // not 0xFF, as in the compressed data.
    for (std::size_t i = 2; i + 4 < file.size();) {
        if (file[i] != 0xFF) break;
        if (file[i + 1] == marker) return i + 4;
        i += 2 + std::size_t(file[i + 2] << 8 | file[i + 3]);
    }
    // The failure is recorded but the caller runs on with offset 0, so a WithFrame on such a file
    // overwrites its first bytes.
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// The file with another precision and size in its baseline frame header.
Bytes WithFrame(Bytes file, int precision, int width, int height) {
    // The frame segment holds the precision, then the height before the width, each high byte
    // first: 40000 becomes 0x9C, 0x40. The compressed data is left alone and no longer matches the
    // header. Progressive files have another frame marker, so only baseline files can be passed.
    const std::size_t at = SegmentData(file, 0xC0);
    file[at] = std::uint8_t(precision);
    file[at + 1] = std::uint8_t(height >> 8);
    file[at + 2] = std::uint8_t(height);
    file[at + 3] = std::uint8_t(width >> 8);
    file[at + 4] = std::uint8_t(width);
    return file;
}

// Three bytes are enough and two are not: the third must be the 0xFF that opens the next marker.
TEST(JpegSignature, IsTheStartMarkerFollowedByAMarker) {
    EXPECT_TRUE(imaging::HasJpegSignature(Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_TRUE(TJPEGImage::Recognizes(Bytes{0xFF, 0xD8, 0xFF}));
    EXPECT_FALSE(imaging::HasJpegSignature(Bytes{0xFF, 0xD8}));
    EXPECT_FALSE(imaging::HasJpegSignature(Bytes{0xFF, 0xD8, 0x00, 0xE0}));
    EXPECT_FALSE(imaging::HasJpegSignature(Bytes{0x89, 'P', 'N', 'G'}));
}

TEST(JpegRead, GreyBecomesIndexesOf256GreysEqualToLibjpegsValues) {
    for (const bool progressive : {false, true}) {
        // Neither 37 nor 19 is a multiple of 8, so the last blocks in both directions reach beyond
        // the picture and have to be cropped.
        const DecodedImage source = GreyGradient(37, 19);
        const Bytes file = WriteJpeg(source, {.quality = 80, .progressive = progressive});
        const DecodedImage image = DecodeJpeg(file, kLimits);
        ASSERT_EQ(image.layout, Layout::Indexed8);
        EXPECT_EQ(image.palette, source.palette);
        // Equality with libjpeg shows that the reader changes nothing on the way; the comparison
        // with the source below it shows that the file held the right picture in the first place.
        EXPECT_EQ(image.pixels, ReadWithLibjpeg(file, JCS_GRAYSCALE).pixels);
        EXPECT_GT(Psnr(source, image), 30.0);
    }
}

struct ColourCase {
    const char* name;
    WriteOptions options;
    // The lowest accepted likeness to the source, in decibels. It is 30 where the luma factors are
    // raised, since chroma kept at a lower resolution loses detail, and 34 elsewhere.
    double minPsnr;
};

class JpegColour : public testing::TestWithParam<ColourCase> {};

// Odd sizes, so that the last MCU row and column are partly outside the picture.
TEST_P(JpegColour, ReadsCloseToTheSourceAndAsLibjpegDoes) {
    // With luma factors of 2 x 2 over chroma of 1 x 1 an MCU covers 16 x 16 pixels, so 45 x 29
    // needs 3 x 2 of them, 48 x 32, and the surplus must be dropped.
    const DecodedImage source = Gradient(45, 29, Layout::Rgb24);
    const Bytes file = WriteJpeg(source, GetParam().options);
    const DecodedImage image = DecodeJpeg(file, kLimits);
    ASSERT_EQ(image.layout, Layout::Rgb24);
    EXPECT_EQ(image.width, 45);
    EXPECT_EQ(image.height, 29);
    // Compared byte for byte, so the reader has to use the same upsampling and colour conversion
    // as libjpeg's default settings.
    EXPECT_EQ(image.pixels, ReadWithLibjpeg(file, JCS_RGB).pixels);
    EXPECT_GT(Psnr(source, image), GetParam().minPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegColour,
    testing::Values(ColourCase{"baseline444", {.quality = 95}, 34.0},
                    ColourCase{"baseline422", {.quality = 95, .lumaH = 2}, 30.0},
                    ColourCase{"baseline420", {.quality = 95, .lumaH = 2, .lumaV = 2}, 30.0},
                    ColourCase{"progressive444", {.quality = 95, .progressive = true}, 34.0},
                    ColourCase{"progressive420",
                               {.quality = 95, .progressive = true, .lumaH = 2, .lumaV = 2},
                               30.0},
                    ColourCase{"storedAsRgb", {.quality = 95, .stored = JCS_RGB}, 34.0}),
    [](const auto& info) { return std::string(info.param.name); });

// How the inks are stored: as they are, or as YCCK, where C, M and Y are transformed like RGB into
// YCbCr and K is left alone.
struct CmykCase {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe; // Adobe's files hold the inks inverted
};

class JpegCmyk : public testing::TestWithParam<CmykCase> {};

TEST_P(JpegCmyk, BecomesItsColours) {
    // Four 8 x 8 blocks of inks (C, M, Y, K) and the colours they make.
    struct Block {
        std::uint8_t ink[4];
        Rgb colour;
    };
    // The colour of a channel is what its ink and black leave over. Cyan 0 with magenta and yellow
    // at 255 leaves only red, and black at 128 alone leaves 255 - 128 = 127 in all three channels.
    const Block blocks[4] = {{{0, 255, 255, 0}, {255, 0, 0}},
                             {{255, 0, 255, 0}, {0, 255, 0}},
                             {{255, 255, 0, 0}, {0, 0, 255}},
                             {{0, 0, 0, 128}, {127, 127, 127}}};
    Bytes pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) {
                // The block number counts across, then down: the pixel (9, 3) gives 0 * 2 + 1 = 1,
                // the green block.
                const std::uint8_t ink = blocks[(y / 8) * 2 + x / 8].ink[c];
                // For the Adobe cases the inks are turned round before writing, so black 128 goes
                // in as 127. Both kinds of file must then decode to the same colours.
                pixels[std::size_t((y * 16 + x) * 4 + c)] = GetParam().adobe ? 255 - ink : ink;
            }
    const Bytes file = WriteJpeg(pixels.data(), 16, 16,
                                 {.quality = 100,
                                  .input = JCS_CMYK,
                                  .stored = GetParam().stored,
                                  .adobeMarker = GetParam().adobe});
    const DecodedImage image = DecodeJpeg(file, kLimits);
    ASSERT_EQ(image.layout, Layout::Rgb24);
    for (int i = 0; i < 4; ++i) {
        // Takes the middle of each block, (12, 12) for block 3. The blocks coincide with the 8 x 8
        // blocks JPEG compresses, and the tolerance of 6 covers the rounding of the colour
        // conversions.
        const Rgb got = ColourAt(image, (i % 2) * 8 + 4, (i / 2) * 8 + 4);
        EXPECT_TRUE(Near(got, blocks[i].colour, 6)) << "block " << i << ": " << Text(got);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCmyk,
                         testing::Values(CmykCase{"AdobeCmyk", JCS_CMYK, true},
                                         CmykCase{"AdobeYcck", JCS_YCCK, true},
                                         CmykCase{"PlainCmyk", JCS_CMYK, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sizes swap to 16 x 24 for orientations 5 to 8. The places are the centres of the two blocks
// after the turn; two points are needed, because one alone could not tell a mirrored picture from
// a turned one in every case.
struct OrientationCase {
    int orientation;
    bool littleEndian;
    int width, height;              // as shown
    int redX, redY, greenX, greenY; // where the stored picture's first two blocks show
};

class JpegOrientation : public testing::TestWithParam<OrientationCase> {};

// The stored picture is 24 x 16: a red block at the top left, a green one right of it, the rest
// black; the expected places are worked out by hand from what each orientation means.
TEST_P(JpegOrientation, TurnsThePictureAsViewersShowIt) {
    const OrientationCase& c = GetParam();
    // Only the size and layout of the gradient are used: the loop below writes every pixel anew.
    DecodedImage source = Gradient(24, 16, Layout::Rgb24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            std::uint8_t* p = source.Row(y) + x * 3;
            const bool red = y < 8 && x < 8, green = y < 8 && x >= 8 && x < 16;
            p[0] = red ? 255 : 0;
            p[1] = green ? 255 : 0;
            p[2] = 0;
        }
    // The EXIF block goes into the finished file, so the compressed pixels are the same for every
    // orientation and only the tag differs.
    const Bytes file = WithExif(WriteJpeg(source, {.quality = 100}), c.orientation, c.littleEndian);
    const DecodedImage image = DecodeJpeg(file, kLimits);
    // The sizes are asserted first, since the points looked up below lie inside the picture only
    // if these are right.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    EXPECT_TRUE(Near(ColourAt(image, c.redX, c.redY), {255, 0, 0}, 8))
        << Text(ColourAt(image, c.redX, c.redY));
    EXPECT_TRUE(Near(ColourAt(image, c.greenX, c.greenY), {0, 255, 0}, 8))
        << Text(ColourAt(image, c.greenX, c.greenY));
}

// Orientation 6 as an example: a stored pixel (x, y) shows at (15 - y, x), so the red centre (4,
// 4) lands at (11, 4) and the green one (12, 4) at (11, 12). The cases also alternate the byte
// order of the EXIF block, so both are read.
INSTANTIATE_TEST_SUITE_P(AllEight, JpegOrientation,
                         testing::Values(OrientationCase{1, false, 24, 16, 4, 4, 12, 4},
                                         OrientationCase{2, true, 24, 16, 19, 4, 11, 4},
                                         OrientationCase{3, false, 24, 16, 19, 11, 11, 11},
                                         OrientationCase{4, true, 24, 16, 4, 11, 12, 11},
                                         OrientationCase{5, false, 16, 24, 4, 4, 4, 12},
                                         OrientationCase{6, true, 16, 24, 11, 4, 11, 12},
                                         OrientationCase{7, false, 16, 24, 11, 19, 11, 11},
                                         OrientationCase{8, true, 16, 24, 4, 19, 4, 11},
                                         // Values outside 1 to 8 leave the picture as stored.
                                         OrientationCase{0, false, 24, 16, 4, 4, 12, 4},
                                         OrientationCase{9, true, 24, 16, 4, 4, 12, 4}));

TEST(JpegOrientation, ADamagedExifBlockLeavesThePictureAsStored) {
    const DecodedImage source = Gradient(24, 16, Layout::Rgb24);
    // Orientation 6 would swap the sides, so an unchanged 24 x 16 proves that the tag was not
    // applied. Big-endian order puts the low byte of the IFD's offset last, which is the byte
    // overwritten below; in a little-endian block that would be the high byte.
    Bytes file = WithExif(WriteJpeg(source), 6, false);
    // The IFD's offset now points past the block.
    file[2 + 4 + 6 + 4 + 3] = 0xF0;
    const DecodedImage image = DecodeJpeg(file, kLimits);
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 16);
}

// A picture of more rows than the reader turns at a time, baseline and progressive: turned
// while it is read, it is the stored picture turned afterwards, every byte.
TEST(JpegOrientation, ATallPictureIsTurnedWhileItIsReadExactlyAsWhole) {
    // At the reader's 64 rows a time, 201 rows make three full bands and one of 9, so the short
    // last band is tested too.
    const DecodedImage source = Gradient(150, 201, Layout::Rgb24);
    for (const bool progressive : {false, true}) {
        const Bytes plain = WriteJpeg(source, {.progressive = progressive});
        const DecodedImage stored = DecodeJpeg(plain, kLimits);
        // A half turn, which keeps the sides, a quarter turn, and a mirrored quarter turn: for 3
        // and 7 the first stored rows belong at the end of the shown picture or its columns.
        for (const int orientation : {3, 6, 7}) {
            const DecodedImage turned = DecodeJpeg(WithExif(plain, orientation, false), kLimits);
            // The reference is the same decoded picture turned in one piece. Lossy compression
            // plays no part, since both sides start from the same compressed data, and the turn
            // itself is checked pixel by pixel in the next test.
            const DecodedImage expected =
                imaging::detail::ApplyExifOrientation(stored, orientation);
            ASSERT_EQ(turned.width, expected.width);
            EXPECT_TRUE(turned.pixels == expected.pixels)
                << "orientation " << orientation << (progressive ? ", progressive" : "");
        }
    }
}

// Beyond the JPEG reader: pictures larger than the tiles the turn is done in, every pixel
// checked. A pixel holds its source column and row; where it shows is worked out by hand.
TEST(JpegOrientation, EveryPixelOfALargePictureLandsWhereItsOrientationSays) {
    // Both sides stay below 256, so that a column and a row each fit into one byte of a pixel, and
    // they differ, so that swapped sides cannot go unnoticed.
    const int w = 150, h = 70;
    DecodedImage source;
    source.width = w;
    source.height = h;
    source.layout = Layout::Rgb24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source.pixels.insert(source.pixels.end(), {std::uint8_t(x), std::uint8_t(y), 0});
    // Where source (x, y) shows, for each orientation.
    using Place = std::pair<int, int>;
    // Indexed by the orientation itself. Entry 0 is an empty function that would throw if called;
    // the loop starts at 1. For orientation 6 the source corner (0, 0) shows at (69, 0), the top
    // right of a picture 70 wide.
    const std::function<Place(int, int)> shown[9] = {
        {},
        [](int x, int y) {
            return Place{x, y};
        },
        [&](int x, int y) {
            return Place{w - 1 - x, y};
        },
        [&](int x, int y) {
            return Place{w - 1 - x, h - 1 - y};
        },
        [&](int x, int y) {
            return Place{x, h - 1 - y};
        },
        [](int x, int y) {
            return Place{y, x};
        },
        [&](int x, int y) {
            return Place{h - 1 - y, x};
        },
        [&](int x, int y) {
            return Place{h - 1 - y, w - 1 - x};
        },
        [&](int x, int y) {
            return Place{y, w - 1 - x};
        },
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const DecodedImage turned = imaging::detail::ApplyExifOrientation(source, orientation);
        // Orientations from 5 up exchange rows and columns, so the width becomes the source's
        // height.
        ASSERT_EQ(turned.width, orientation >= 5 ? h : w) << orientation;
        ASSERT_EQ(turned.height, orientation >= 5 ? w : h) << orientation;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [tx, ty] = shown[orientation](x, y);
                const std::uint8_t* p = turned.Row(ty) + tx * 3;
                // The count rises only for a misplaced pixel, and only the first three are
                // reported for each orientation; a wrong turn would otherwise print up to 10500
                // messages.
                if ((p[0] != x || p[1] != y) && wrong++ < 3)
                    ADD_FAILURE() << "orientation " << orientation << ": (" << x << ", " << y
                                  << ") is not at (" << tx << ", " << ty << ")";
            }
        // The same turn a band of rows at a time, as the reader does it: bands of the reader's
        // 64 rows (the last one short) and of 23, which cross the tiles of the turn.
        for (const int band : {64, 23}) {
            DecodedImage placed = turned;
            // The copy is only there for its size and layout. Overwriting it with 0xEE exposes any
            // pixel that no band writes, because the third byte of every source pixel is 0.
            std::fill(placed.pixels.begin(), placed.pixels.end(), std::uint8_t(0xEE));
            // The last band takes what is left: 64 and 6 rows, or 23, 23, 23 and 1. Each call gets
            // a pointer to its own first row together with that row's place in the whole picture.
            for (int top = 0; top < h; top += band)
                imaging::detail::PlaceStoredRows(source.Row(top), top, std::min(band, h - top), w,
                                                 h, orientation, placed);
            EXPECT_TRUE(placed.pixels == turned.pixels)
                << "orientation " << orientation << ", bands of " << band;
        }
    }
}

struct RefusedCase {
    const char* name;
    // Receives an intact file and returns the damaged one. It is a plain function pointer, so the
    // lambdas in the list cannot capture anything.
    Bytes (*make)(const Bytes& good);
    const char* reason;
};

class JpegRefused : public imagingtest::PictureFileTest,
                    public testing::WithParamInterface<RefusedCase> {};

TEST_P(JpegRefused, RaisesEInvalidGraphicNamingTheFile) {
    const DecodedImage source = Gradient(64, 48, Layout::Rgb24);
    const Bytes good = WriteJpeg(source);
    const Bytes progressive = WriteJpeg(source, {.progressive = true});
    // The first letter of the case's name picks the file to damage: a name starting with 'p' gets
    // the progressive one. A new baseline case must therefore not begin with that letter.
    const Bytes bad = GetParam().make(GetParam().name[0] == 'p' ? progressive : good);
    ExpectRefused(Write(std::string(GetParam().name) + ".jpg", bad), GetParam().reason);
}

// For libjpeg, data that ends early is just a warning: it fills in the rest and carries on. The
// reader has to turn these warnings into a refusal, even when only the two-byte end marker is
// lost. The expected texts are parts of libjpeg's own messages, except the one about 8-bit
// pictures.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegRefused,
    testing::Values(
        RefusedCase{"halfOfTheFile",
                    [](const Bytes& f) { return Bytes(f.begin(), f.begin() + long(f.size() / 2)); },
                    "Premature end of JPEG file"},
        RefusedCase{"withoutTheEndMarker",
                    [](const Bytes& f) { return Bytes(f.begin(), f.end() - 2); },
                    "Premature end of JPEG file"},
        RefusedCase{"headersOnly", [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 40); },
                    "Premature end of JPEG file"},
        RefusedCase{
            "progressiveCutShort",
            [](const Bytes& f) { return Bytes(f.begin(), f.begin() + long(f.size() * 2 / 3)); },
            "Premature end of JPEG file"},
        RefusedCase{"markerInTheData",
                    [](const Bytes& f) {
                        Bytes b = f;
                        // Puts an end marker, 0xFF 0xD9, 60 bytes before the end of the file. The
                        // data then stops in the middle although the file itself is not shorter.
                        b[b.size() - 60] = 0xFF;
                        b[b.size() - 59] = 0xD9;
                        return b;
                    },
                    "premature end of data segment"},
        RefusedCase{"twelveBits", [](const Bytes& f) { return WithFrame(f, 12, 64, 48); },
                    "Only 8-bit JPEG pictures"},
        RefusedCase{"noFrame",
                    [](const Bytes&) {
                        // A start marker followed at once by the end marker: the first three bytes
                        // satisfy the signature, so the refusal has to come from reading the
                        // contents.
                        return Bytes{0xFF, 0xD8, 0xFF, 0xD9};
                    },
                    "JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });

using LimitCase = imagingtest::OversizedCase;
class JpegLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(JpegLimits, AnOversizedFrameIsRefusedBeforeItsPixelsAreAllocated) {
    // The file really holds 8 x 8 pixels and only its frame header claims more, so the refusal
    // must rest on the header alone. In the case of 30000 x 30000 each side is allowed and it is
    // the product, 900,000,000 pixels, that goes too far.
    const Bytes file =
        WithFrame(WriteJpeg(Gradient(8, 8, Layout::Rgb24)), 8, GetParam().width, GetParam().height);
    imagingtest::ExpectRefusedUnallocated([&] { (void)DecodeJpeg(file, kLimits); },
                                          GetParam().reason);
}

// A frame header holds 16 bits a side: 65535 is as far as a JPEG goes, and libjpeg itself takes
// no more than 65500.
INSTANTIATE_TEST_SUITE_P(Frames, JpegLimits,
                         testing::Values(LimitCase{60000, 60000, "larger than 32768 pixels"},
                                         LimitCase{32768, 40000, "larger than 32768 pixels"},
                                         LimitCase{30000, 30000, "more than the limit"},
                                         LimitCase{65535, 65535, "65500"}));

TEST(JpegRead, ProgressRisesByScanLinesAndPassesAndMayStopTheReading) {
    for (const bool progressive : {false, true}) {
        // The 512 rows give the reader many chances to report; a short picture could finish in
        // very few steps.
        const Bytes file =
            WriteJpeg(Gradient(64, 512, Layout::Rgb24), {.progressive = progressive});
        std::vector<int> seen;
        (void)DecodeJpeg(file, kLimits, [&](int percent) { seen.push_back(percent); });
        ASSERT_GT(seen.size(), 5u) << progressive;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << progressive;
        // Together with the sorting check this means strictly rising: no percentage is reported
        // twice, also not when a progressive file moves on to its next pass.
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << progressive;
        // The last report need not be 100, as long as it comes close and does not exceed it.
        EXPECT_GE(seen.back(), 90);
        EXPECT_LE(seen.back(), 100);

        // A local type with no base class: nothing but the callback can throw it, so catching it
        // here proves that the caller's own exception leaves DecodeJpeg unchanged.
        struct Stop {};
        EXPECT_THROW((void)DecodeJpeg(file, kLimits,
                                      [](int percent) {
                                          // Uses "at least" because the reports may skip over 30.
                                          if (percent >= 30) throw Stop{};
                                      }),
                     Stop);
    }
}

TEST(JpegWrite, TrueColourIsBaseline420AtTheQualityAsked) {
    const DecodedImage source = Gradient(50, 30, Layout::Rgb24);
    const Bytes file = imaging::EncodeJpeg(source, 90);
    const Reference r = ReadWithLibjpeg(file, JCS_RGB);
    EXPECT_EQ(r.stored, JCS_YCbCr);
    EXPECT_FALSE(r.progressive);
    // Luma at 2 x 2 against chroma at 1 x 1 is what 4:2:0 means: one chroma sample for four
    // pixels.
    EXPECT_EQ(r.lumaH, 2);
    EXPECT_EQ(r.lumaV, 2);
    EXPECT_EQ(r.chromaH, 1);
    EXPECT_EQ(r.chromaV, 1);
    const DecodedImage back = DecodeJpeg(file, kLimits);
    EXPECT_EQ(back.pixels, r.pixels);
    EXPECT_GT(Psnr(source, back), 30.0);
    // The size of the file serves as the sign that the quality reaches the encoder: 10 must give
    // less than 90, and 100 more.
    EXPECT_LT(imaging::EncodeJpeg(source, 10).size(), file.size());
    EXPECT_GT(imaging::EncodeJpeg(source, 100).size(), file.size());
}

TEST(JpegWrite, AGreyRampPaletteIsAGreyJpegOtherPalettesTheirColours) {
    const DecodedImage grey = GreyGradient(40, 24);
    const Bytes greyFile = imaging::EncodeJpeg(grey, 95);
    EXPECT_EQ(ReadWithLibjpeg(greyFile, JCS_GRAYSCALE).stored, JCS_GRAYSCALE);
    const DecodedImage greyBack = DecodeJpeg(greyFile, kLimits);
    EXPECT_EQ(greyBack.layout, Layout::Indexed8);
    EXPECT_GT(Psnr(grey, greyBack), 35.0);

    // The same ramp reversed is no longer the grey ramp: written as colours.
    DecodedImage reversed = grey;
    // Index i now stands for the grey 255 - i. Each entry is still grey, but writing the indexes
    // as brightness would give a negative, so the palette has to be looked up.
    std::reverse(reversed.palette.begin(), reversed.palette.end());
    EXPECT_EQ(ReadWithLibjpeg(imaging::EncodeJpeg(reversed, 95), JCS_RGB).stored, JCS_YCbCr);

    DecodedImage four;
    four.width = 16;
    four.height = 16;
    four.layout = Layout::Indexed8;
    four.palette = {{200, 30, 40, 255}, {20, 180, 60, 255}, {10, 20, 220, 255}, {250, 250, 0, 255}};
    // Four squares of 8 x 8, index 0 to 3 across and then down; the centres checked below are as
    // far from the other colours as possible.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) four.pixels.push_back(std::uint8_t((y / 8) * 2 + x / 8));
    const DecodedImage fourBack = DecodeJpeg(imaging::EncodeJpeg(four, 100), kLimits);
    ASSERT_EQ(fourBack.layout, Layout::Rgb24);
    for (int i = 0; i < 4; ++i) {
        const auto& e = four.palette[std::size_t(i)];
        const Rgb got = ColourAt(fourBack, (i % 2) * 8 + 4, (i / 2) * 8 + 4);
        // The tolerance of 12 allows for the loss at the borders between strong colours, which
        // spreads into the squares.
        EXPECT_TRUE(Near(got, {e.red, e.green, e.blue}, 12)) << i << ": " << Text(got);
    }
}

TEST(JpegWrite, AlphaIsComposedOntoWhite) {
    DecodedImage image = Gradient(16, 16, Layout::Rgba32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = image.Row(y) + x * 4;
            const bool left = x < 8;
            // The clear half is red as well, so a writer that merely dropped the alpha would give
            // red there instead of white.
            p[0] = 255, p[1] = 0, p[2] = 0;
            p[3] = left ? 0 : 128; // clear on the left, half red on the right
        }
    const DecodedImage back = DecodeJpeg(imaging::EncodeJpeg(image, 100), kLimits);
    EXPECT_TRUE(Near(ColourAt(back, 2, 8), {255, 255, 255}, 4)) << Text(ColourAt(back, 2, 8));
    // Alpha 128 leaves 127 parts in 255 of the white background, so green and blue become 127
    // while red stays 255. The points at x = 2 and x = 13 keep clear of the edge at x = 8, where
    // compression blends the halves.
    EXPECT_TRUE(Near(ColourAt(back, 13, 8), {255, 127, 127}, 6)) << Text(ColourAt(back, 13, 8));
}

TEST(JpegWrite, RefusesQualitiesOutOfRangeAndEmptyPictures) {
    const DecodedImage image = Gradient(8, 8, Layout::Rgb24);
    // 0 and 101 are the nearest values outside the accepted range; 100 itself is used by the tests
    // above.
    EXPECT_THROW((void)imaging::EncodeJpeg(image, 0), EInvalidGraphicOperation);
    EXPECT_THROW((void)imaging::EncodeJpeg(image, 101), EInvalidGraphicOperation);
    EXPECT_THROW((void)imaging::EncodeJpeg(DecodedImage{}, 90), EInvalidGraphicOperation);
    TJPEGImage jpeg;
    EXPECT_EQ(jpeg.CompressionQuality(), 90);
    EXPECT_THROW(jpeg.SetCompressionQuality(0), EInvalidGraphicOperation);
    // The refused value must not stick: the quality is still the default of 90.
    EXPECT_EQ(jpeg.CompressionQuality(), 90);
}

class JpegPictureFiles : public imagingtest::PictureFileTest {};

TEST_F(JpegPictureFiles, SavedAtItsQualityAndReadThroughTPictureIntoABitmap) {
    TJPEGImage jpeg;
    jpeg.SetImage(Gradient(30, 20, Layout::Rgb24));
    // The quality belongs to the TJPEGImage and applies to the next save, so one object writes the
    // same picture twice, at 40 and at 98.
    jpeg.SetCompressionQuality(40);
    const std::string low = (dir / "low.jpg").string();
    jpeg.SaveToFile(low);
    jpeg.SetCompressionQuality(98);
    const std::string high = (dir / "high.jpeg").string();
    jpeg.SaveToFile(high);
    EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));

    TPicture picture;
    picture.LoadFromFile(high);
    // The cast checks that the .jpeg extension led to the JPEG class and gives access to its
    // decoded picture. The pointer is used only before the next load; after that the graphic is
    // asked for again.
    auto* read = dynamic_cast<TJPEGImage*>(picture.Graphic());
    ASSERT_NE(read, nullptr);
    EXPECT_GT(Psnr(jpeg.Image(), read->Image()), 35.0);
    TBitmap bitmap;
    bitmap.Assign(read);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(bitmap.Width(), 30);
    EXPECT_EQ(bitmap.Height(), 20);

    // A grey file takes the other path, through indexes and a palette, and goes into the bitmap
    // that was 24-bit a moment ago, so the assignment must change its format as well.
    picture.LoadFromFile(Write("grey.jpg", WriteJpeg(GreyGradient(9, 7))));
    bitmap.Assign(picture.Graphic());
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);

    EXPECT_NE(
        GraphicFilter().find("JPEG images (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif"),
        std::string::npos);
}

} // namespace
