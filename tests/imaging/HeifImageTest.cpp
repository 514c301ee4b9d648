// HEIC and AVIF pictures: files written by libheif's own encoders (x265 for HEIC, aom for AVIF)
// and by libheif's command-line tools, read back as written (exactly when lossless, 10 and
// 12-bit samples rounded to 8 bits); the turns a file declares and its EXIF orientation, each
// applied once; damaged and oversized files refused with the file's name; our AVIF writer.
#include "ImagingTestSupport.h"
#include "JpegWebpTestSupport.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/THEIFImage.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "tests/imaging/HeifWriter.h"
#include "tests/imaging/TrueColourWriterTests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::DecodeHeif;
using imaging::EncodeAvif;
using imaging::Layout;
using imagingtest::Bytes;
using imagingtest::ColourAt;
using imagingtest::Gradient;
using imagingtest::HeifWrite;
using imagingtest::Psnr;
using imagingtest::Require;
using imagingtest::WriteHeif;

const imaging::DecodeLimits kLimits;

// A picture whose every pixel differs from its neighbours: a turn or a mirror cannot pass.
DecodedImage Distinct(int width, int height) {
    DecodedImage image{.width = width, .height = height, .layout = Layout::Rgb24};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {std::uint8_t(x * 30), std::uint8_t(y * 30), std::uint8_t(77)});
    return image;
}

struct SignatureCase {
    const char* name;
    Bytes first;
    bool heif;
};

Bytes Ftyp(const char* major, const char* compatible) {
    Bytes box{0, 0, 0, std::uint8_t(16 + std::strlen(compatible)), 'f', 't', 'y', 'p'};
    box.insert(box.end(), major, major + 4);
    box.insert(box.end(), {0, 0, 0, 0});
    box.insert(box.end(), compatible, compatible + std::strlen(compatible));
    return box;
}

TEST(HeifSignature, IsAnFtypBoxNamingAHeifBrand) {
    const SignatureCase cases[] = {
        {"heic", Ftyp("heic", "mif1heic"), true},
        {"avif", Ftyp("avif", "mif1avif"), true},
        {"compatible mif1", Ftyp("xxxx", "isommif1"), true},
        {"mp4 video", Ftyp("isom", "isomiso2mp41"), false},
        {"no ftyp", Bytes{0, 0, 0, 16, 'm', 'o', 'o', 'v', 'h', 'e', 'i', 'c'}, false},
        {"short", Bytes{0, 0, 0, 16, 'f', 't', 'y', 'p', 'h', 'e', 'i'}, false},
        // A brand past the box's own size is another box's bytes.
        {"brand past the box",
         [] {
             Bytes b = Ftyp("isom", "mif1");
             b[3] = 16;
             return b;
         }(),
         false},
    };
    for (const SignatureCase& c : cases) {
        EXPECT_EQ(imaging::HasHeifSignature(c.first), c.heif) << c.name;
        EXPECT_EQ(THEIFImage::Recognizes(c.first), c.heif) << c.name;
    }
}

struct ReadCase {
    const char* name;
    Layout layout;
    HeifWrite write;
};

class HeifRead : public testing::TestWithParam<ReadCase> {};

// Lossless files come back exactly, 10 and 12-bit ones rounded from samples that are the
// 8-bit values scaled up (so the nearest 8-bit value is the value itself); lossy ones close.
TEST_P(HeifRead, ReadsAsWrittenWithAlphaOnlyWhenItHasIt) {
    const ReadCase& c = GetParam();
    const DecodedImage source = Gradient(37, 21, c.layout);
    const DecodedImage image = DecodeHeif(WriteHeif(source, c.write), kLimits);
    EXPECT_EQ(image.layout, c.layout);
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 21);
    if (c.write.lossless)
        EXPECT_EQ(image.pixels, source.pixels);
    else
        EXPECT_GT(Psnr(source, image), 30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeifRead,
    testing::Values(
        ReadCase{"avifLossless", Layout::Rgb24, {}},
        ReadCase{"avifLosslessAlpha", Layout::Rgba32, {}},
        ReadCase{"heic10BitLossless", Layout::Rgb24, {.codec = heif_compression_HEVC, .bits = 10}},
        ReadCase{"avif12BitAlpha", Layout::Rgba32, {.lossless = false, .bits = 12}},
        ReadCase{"avifLossy", Layout::Rgb24, {.lossless = false}},
        ReadCase{"heicLossy", Layout::Rgb24, {.codec = heif_compression_HEVC, .lossless = false}},
        ReadCase{
            "heicLossyAlpha", Layout::Rgba32, {.codec = heif_compression_HEVC, .lossless = false}},
        ReadCase{"heic10Bit",
                 Layout::Rgb24,
                 {.codec = heif_compression_HEVC, .lossless = false, .bits = 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples between two 8-bit values go to the nearer: truncating would darken every 10-bit
// picture by up to one.
TEST(HeifRead, TenBitSamplesAreRoundedToTheNearest) {
    // 8-bit v scaled up is v * 4 + v / 64; +2 lands half-way up to the next value's.
    DecodedImage source{.width = 4, .height = 1, .layout = Layout::Rgb24};
    source.pixels = {0, 1, 100, 127, 128, 200, 250, 254, 255, 9, 10, 11};
    const DecodedImage image =
        DecodeHeif(WriteHeif(source, {.codec = heif_compression_HEVC, .bits = 10}), kLimits);
    EXPECT_EQ(image.pixels, source.pixels);
}

TEST(HeifRead, PremultipliedAlphaIsUndone) {
    DecodedImage source{.width = 2, .height = 1, .layout = Layout::Rgba32};
    source.pixels = {100, 50, 0, 128, 200, 200, 200, 255}; // as stored: premultiplied
    const DecodedImage image = DecodeHeif(WriteHeif(source, {.premultiplied = true}), kLimits);
    EXPECT_EQ(image.pixels, (Bytes{199, 100, 0, 128, 200, 200, 200, 255}));
}

struct OrientationCase {
    const char* name;
    int declared; // irot/imir
    int exif;     // 0: no EXIF block
    int turn;     // the turn expected, as an EXIF orientation
};

class HeifOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(HeifOrientation, EachTurnIsAppliedOnce) {
    const OrientationCase& c = GetParam();
    const DecodedImage source = Distinct(5, 3);
    const DecodedImage image =
        DecodeHeif(WriteHeif(source, {.orientation = c.declared, .exif = c.exif}), kLimits);
    const DecodedImage expected = imaging::detail::ApplyExifOrientation(source, c.turn);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_EQ(image.pixels, expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeifOrientation,
    testing::Values(OrientationCase{"none", 1, 0, 1}, OrientationCase{"exifOnly", 1, 6, 6},
                    OrientationCase{"exifMirror", 1, 2, 2},
                    OrientationCase{"declaredOnly", 8, 0, 8},
                    OrientationCase{"declaredMirror", 4, 0, 4},
                    // A phone writes the turn both ways: applied once.
                    OrientationCase{"declaredAndExifAlike", 6, 6, 6},
                    // The file's own declaration stands against an EXIF block that differs.
                    OrientationCase{"declaredOverExif", 3, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeifRead, ProgressRisesToTheEndAndMayStopTheReading) {
    const Bytes file = WriteHeif(Gradient(64, 200, Layout::Rgb24), {});
    std::vector<int> seen;
    (void)DecodeHeif(file, kLimits, [&](int percent) { seen.push_back(percent); });
    ASSERT_GT(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    struct Stop {};
    EXPECT_THROW((void)DecodeHeif(file, kLimits, [](int) { throw Stop{}; }), Stop);
}

// The picture's size, wherever it is stored ("ispe"), set to width x height.
Bytes WithClaimedSize(Bytes file, std::uint32_t width, std::uint32_t height) {
    static const char ispe[] = {'i', 's', 'p', 'e'};
    const auto at = std::search(file.begin(), file.end(), ispe, ispe + 4);
    Require(at != file.end());
    std::size_t p = std::size_t(at - file.begin()) + 8; // after the type, version and flags
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) file[p++] = std::uint8_t(side >> shift);
    return file;
}

TEST(HeifRead, ALargePictureIsRefusedBeforeItIsDecoded) {
    const Bytes file = WriteHeif(Gradient(8, 8, Layout::Rgb24), {});
    imagingtest::ExpectRefusedUnallocated(
        [&] { (void)DecodeHeif(WithClaimedSize(file, 20000, 20000), kLimits); }, "20000 x 20000");
    imaging::DecodeLimits small;
    small.maxPixels = 63;
    EXPECT_THROW((void)DecodeHeif(file, small), EPictureTooLarge);
    small = {};
    small.maxPixelBytes = 8 * 8 * 3;
    EXPECT_THROW((void)DecodeHeif(file, small), EPictureTooLarge);
    small = {};
    small.maxFileBytes = file.size() - 1;
    EXPECT_THROW((void)DecodeHeif(file, small), EInvalidGraphic);
    EXPECT_NO_THROW((void)DecodeHeif(file, {.maxPixels = 64}));
}

const Bytes& GoodFile() {
    static const Bytes file = WriteHeif(Gradient(16, 16, Layout::Rgb24), {});
    return file;
}

class HeifFaults : public imagingtest::FaultFiles {};

TEST_P(HeifFaults, AreRefusedWithTheFileNamed) {
    ExpectRefused(GoodFile(), ".avif");
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeifFaults,
    testing::Values(
        imagingtest::FaultCase{"ftypOnly",
                               [] { return Bytes(GoodFile().begin(), GoodFile().begin() + 32); },
                               "Cannot read the HEIF file"},
        imagingtest::FaultCase{"halfTheFile",
                               [] {
                                   return Bytes(GoodFile().begin(),
                                                GoodFile().begin() +
                                                    std::ptrdiff_t(GoodFile().size() / 2));
                               },
                               "Unexpected end of file"},
        imagingtest::FaultCase{"noPictureData",
                               [] {
                                   Bytes b = GoodFile();
                                   b.resize(b.size() - 20);
                                   return b;
                               },
                               "Unexpected end of file"},
        imagingtest::FaultCase{"corruptPictureData",
                               [] {
                                   // The coded picture's first bytes, its headers.
                                   Bytes b = GoodFile();
                                   static const char mdat[] = {'m', 'd', 'a', 't'};
                                   const auto at = std::search(b.begin(), b.end(), mdat, mdat + 4);
                                   std::fill(at + 4, at + 16, std::uint8_t(0xFF));
                                   return b;
                               },
                               "Cannot decode the HEIF picture"},
        imagingtest::FaultCase{"huge", [] { return WithClaimedSize(GoodFile(), 100000, 100000); },
                               "larger than 32768 pixels a side"},
        imagingtest::FaultCase{"zeroSized", [] { return WithClaimedSize(GoodFile(), 0, 16); },
                               "Picture of 0 x 16 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AvifWrite, DebiansLibheifWritesAvif) {
    EXPECT_TRUE(imaging::CanWriteAvif()) << "libheif has no AV1 encoder";
    EXPECT_EQ(imaging::HeifDescription(), "HEIF and AVIF images");
}

struct AvifWriter {
    using Graphic = THEIFImage;
    static Bytes Write(const DecodedImage& image, int quality, bool lossless) {
        return EncodeAvif(image, {.quality = quality, .lossless = lossless});
    }
    static DecodedImage Read(const Bytes& file) { return DecodeHeif(file, kLimits); }
    static constexpr const char* extension = ".avif";
    static constexpr const char* filter = "HEIF and AVIF images (*.heic;*.heif;*.avif)";
};
} // namespace

namespace imagingtest {
INSTANTIATE_TYPED_TEST_SUITE_P(Avif, TrueColourWriter, AvifWriter);
} // namespace imagingtest

namespace {

class HeifPictureFiles : public imagingtest::PictureFileTest {};

#ifdef HEIF_ENC
// Files made by libheif's own tools from a PNG of ours read as heif-convert reads them, pixel
// for pixel, and close to the source. (heif-enc's lossless AVIF of Debian 12's libheif 1.15 is
// not exact: it converts to luma and chroma all the same; ours sets the RGB matrix on the
// picture itself, which that version needs, and is.)
TEST_F(HeifPictureFiles, AgreeWithLibheifsOwnTools) {
    const DecodedImage source = Gradient(40, 24, Layout::Rgb24);
    const std::string png = Write("source.png", imaging::EncodePng(source, {}));
    const struct {
        const char* name;
        const char* options;
    } files[] = {{"lossy.heic", "-q 80"},
                 {"lossy.avif", "-A -q 80"},
                 {"lossless.avif", "-A -L -p chroma=444 --matrix_coefficients=0"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string heif = (dir / f.name).string();
        const DecodedImage read = imagingtest::ReadAsTheirToolDoes<THEIFImage>(
            std::string(HEIF_ENC) + " " + f.options + " -o " + heif + " " + png,
            std::string(HEIF_CONVERT) + " --quiet " + heif + " " + heif + ".png", heif,
            heif + ".png");
        EXPECT_GT(Psnr(source, read), 30.0);
    }
}
#endif

} // namespace
