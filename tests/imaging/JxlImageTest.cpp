// JPEG XL pictures: files written by libjxl's encoder and by cjxl, read back as written (exactly
// when lossless; 16-bit samples rounded to the nearest 8-bit value), grey as greys, turned as
// the header says, an animation's first frame; damaged and oversized files refused with the
// file's name; our writer, lossy and lossless.
#include "ImagingTestSupport.h"
#include "JpegWebpTestSupport.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/JxlCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TJXLImage.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "tests/imaging/JxlWriter.h"
#include "tests/imaging/TrueColourWriterTests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::DecodeJxl;
using imaging::EncodeJxl;
using imaging::Layout;
using imagingtest::Bytes;
using imagingtest::ColourAt;
using imagingtest::Gradient;
using imagingtest::JxlWrite;
using imagingtest::Psnr;
using imagingtest::WriteJxl;

// Drives DecodeJxl, EncodeJxl and TJXLImage with pictures built in memory, so that what comes back
// can be compared with a known source. WriteJxl makes files with chosen features for the reading
// tests, while the writing tests take EncodeJxl's output through the same decoder. Lossless
// results must match byte for byte and lossy ones must pass a Psnr threshold. Refusals are
// provoked with cut or overwritten copies of GoodFile and with ClaimedSize's bare headers. These
// default limits serve the decodes that do not set a limit of their own.
const imaging::DecodeLimits kLimits;

// Pixel i holds i * 7 modulo 256, so pixel 37 holds 259 - 256 = 3. As 7 is odd, no value repeats
// within the first 256 pixels, and a shifted or swapped pixel shows up.
DecodedImage GreyPicture(int width, int height) {
    DecodedImage grey{.width = width, .height = height, .layout = Layout::Indexed8};
    grey.palette = imaging::Greys();
    for (int i = 0; i < width * height; ++i) grey.pixels.push_back(std::uint8_t(i * 7));
    return grey;
}

TEST(JxlSignature, IsTheCodestreamsOrTheContainersStart) {
    // A JPEG also starts with 0xFF, so one byte is not enough and the second decides. The
    // container needs its whole 12 bytes: the same start cut to 11 must be turned down.
    const struct {
        const char* name;
        Bytes first;
        bool jxl;
    } cases[] = {
        {"codestream", {0xFF, 0x0A, 0xFA}, true},
        {"container", {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, true},
        {"jpeg", {0xFF, 0xD8, 0xFF}, false},
        {"short container", {0, 0, 0, 12, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87}, false},
        {"one byte", {0xFF}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imaging::HasJxlSignature(c.first), c.jxl) << c.name;
        EXPECT_EQ(TJXLImage::Recognizes(c.first), c.jxl) << c.name;
    }
}

struct ReadCase {
    const char* name;
    DecodedImage source;
    JxlWrite write;
};

class JxlRead : public testing::TestWithParam<ReadCase> {};

// The layout and palette checks catch a grey picture that comes back as true colour, or an alpha
// channel gained or lost. For lossy files, 30 dB means a mean squared error below 255 * 255 /
// 1000, about 65, or roughly 8 levels per sample.
TEST_P(JxlRead, ReadsAsWrittenGreysAsGreysAndAlphaOnlyWhenItHasIt) {
    const ReadCase& c = GetParam();
    const DecodedImage image = DecodeJxl(WriteJxl(c.source, c.write), kLimits);
    EXPECT_EQ(image.layout, c.source.layout);
    EXPECT_EQ(image.width, c.source.width);
    EXPECT_EQ(image.height, c.source.height);
    EXPECT_EQ(image.palette, c.source.palette);
    if (c.write.lossless)
        EXPECT_EQ(image.pixels, c.source.pixels);
    else
        EXPECT_GT(Psnr(c.source, image), 30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JxlRead,
    testing::Values(ReadCase{"lossless", Gradient(37, 21, Layout::Rgb24), {}},
                    ReadCase{"losslessAlpha", Gradient(37, 21, Layout::Rgba32), {}},
                    ReadCase{"losslessGrey", GreyPicture(19, 7), {}},
                    ReadCase{"lossless16Bit", Gradient(37, 21, Layout::Rgb24), {.bits = 16}},
                    ReadCase{"lossy", Gradient(37, 21, Layout::Rgb24), {.lossless = false}},
                    ReadCase{"lossyAlpha", Gradient(37, 21, Layout::Rgba32), {.lossless = false}}),
    [](const auto& info) { return std::string(info.param.name); });

// 16-bit v * 257 is 8-bit v; half a step up (128.5) is where the nearer value changes.
TEST(JxlRead, SixteenBitSamplesAreRoundedToTheNearest) {
    // For 10 the 16-bit sample is 2570: adding 128 gives 2698, or 10.498 steps of 257, which reads
    // as 10, while 129 gives 10.502 and reads as 11. The largest value is 254 so that the
    // increment below cannot wrap to 0.
    DecodedImage source{.width = 3, .height = 1, .layout = Layout::Rgb24};
    source.pixels = {0, 10, 100, 127, 128, 200, 250, 253, 254};
    DecodedImage up = source;
    for (std::uint8_t& v : up.pixels) ++v;
    EXPECT_EQ(DecodeJxl(WriteJxl(source, {.bits = 16, .offset16 = 128}), kLimits).pixels,
              source.pixels);
    EXPECT_EQ(DecodeJxl(WriteJxl(source, {.bits = 16, .offset16 = 129}), kLimits).pixels,
              up.pixels);
}

class JxlOrientation : public testing::TestWithParam<int> {};

TEST_P(JxlOrientation, IsAppliedAsTheHeaderSays) {
    // The sides differ so that orientations 5 to 8, which swap them, must give 3 x 5 instead of 5
    // x 3.
    const DecodedImage source = Gradient(5, 3, Layout::Rgb24);
    const DecodedImage image = DecodeJxl(WriteJxl(source, {.orientation = GetParam()}), kLimits);
    // The expectation comes from the shared EXIF helper, so this test checks agreement with it,
    // not the helper itself.
    const DecodedImage expected = imaging::detail::ApplyExifOrientation(source, GetParam());
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_EQ(image.pixels, expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, JxlOrientation, testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

TEST(JxlRead, AnAnimationGivesItsFirstFrame) {
    const DecodedImage source = Gradient(9, 6, Layout::Rgb24);
    const DecodedImage image = DecodeJxl(WriteJxl(source, {.frames = 3}), kLimits);
    EXPECT_EQ(image.pixels, source.pixels);
}

TEST(JxlRead, ProgressRisesToTheEndAndMayStopTheReading) {
    const Bytes file = WriteJxl(Gradient(300, 300, Layout::Rgb24));
    std::vector<int> seen;
    (void)DecodeJxl(file, kLimits, [&](int percent) { seen.push_back(percent); });
    // An assertion that ends the test here, because seen.back() below needs a non-empty list.
    ASSERT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    struct Stop {};
    // Whatever the callback throws must leave DecodeJxl with its own type, not turned into
    // EInvalidGraphic.
    EXPECT_THROW((void)DecodeJxl(file, kLimits, [](int) { throw Stop{}; }), Stop);
}

// A bare codestream's header claiming width x height, all else default: the size is read and
// refused before any frame.
Bytes ClaimedSize(std::uint32_t width, std::uint32_t height) {
    // Fields are packed lowest bit first. For height 20 the first eight bits are 0, then 1 1, then
    // 1 1 0 0 1 from 19, which makes the byte after the signature 0x9E. Both sides must be at
    // least 1, since they are stored less one in 30 bits.
    std::vector<bool> bits;
    const auto put = [&](std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bits.push_back((value >> i & 1) != 0);
    };
    put(0, 1); // not a multiple of 8
    put(3, 2); // height - 1 in 30 bits
    put(height - 1, 30);
    put(0, 3); // no ratio: the width follows
    put(3, 2);
    put(width - 1, 30);
    put(1, 1); // image metadata all default
    Bytes out{0xFF, 0x0A};
    // The fields take 69 bits, rounded up to 9 bytes; the 16 zero bytes after them keep the input
    // from ending right at the header.
    out.resize(2 + (bits.size() + 7) / 8 + 16, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[2 + i / 8] |= std::uint8_t(1 << (i % 8));
    return out;
}

TEST(JxlRead, ALargePictureIsRefusedBeforeItIsDecoded) {
    // Only 2 million pixels, but one side is too long; the next case has both sides under 32768
    // and is refused for its 400 million pixels.
    imagingtest::ExpectRefusedUnallocated([] { (void)DecodeJxl(ClaimedSize(100000, 20), kLimits); },
                                          "100000 x 20");
    imagingtest::ExpectRefusedUnallocated(
        [] { (void)DecodeJxl(ClaimedSize(20000, 20000), kLimits); }, "20000 x 20000");
    const Bytes file = WriteJxl(Gradient(8, 8, Layout::Rgb24));
    EXPECT_THROW((void)DecodeJxl(file, {.maxPixels = 63}), EPictureTooLarge);
    // 192 bytes is exactly what the finished picture holds, yet it must be refused; maxPixels, by
    // contrast, accepts an exact fit of 64 below.
    EXPECT_THROW((void)DecodeJxl(file, {.maxPixelBytes = 8 * 8 * 3}), EPictureTooLarge);
    EXPECT_THROW((void)DecodeJxl(file, {.maxFileBytes = file.size() - 1}), EInvalidGraphic);
    EXPECT_NO_THROW((void)DecodeJxl(file, {.maxPixels = 64}));
}

const Bytes& GoodFile() {
    // Built on the first call and then kept, so every caller sees the same bytes.
    static const Bytes file = WriteJxl(Gradient(16, 16, Layout::Rgb24), {.lossless = false});
    return file;
}

class JxlFaults : public imagingtest::FaultFiles {};

TEST_P(JxlFaults, AreRefusedWithTheFileNamed) {
    ExpectRefused(GoodFile(), ".jxl");
}

// Both iterators come from one vector only because GoodFile returns a reference to its static. The
// size must not exceed that file's length.
Bytes Cut(std::size_t size) {
    return Bytes(GoodFile().begin(), GoodFile().begin() + std::ptrdiff_t(size));
}

INSTANTIATE_TEST_SUITE_P(
    Files, JxlFaults,
    testing::Values(imagingtest::FaultCase{"signatureOnly", [] { return Cut(2); }, "ends early"},
                    imagingtest::FaultCase{"halfTheFile", [] { return Cut(GoodFile().size() / 2); },
                                           "ends early"},
                    imagingtest::FaultCase{"corruptHeader",
                                           [] {
                                               Bytes b = GoodFile();
                                               // The first two bytes stay, so the start still
                                               // carries the signature and the damage lies in what
                                               // follows it.
                                               std::fill(b.begin() + 2, b.begin() + 12, 0xFF);
                                               return b;
                                           },
                                           "JPEG XL"},
                    imagingtest::FaultCase{"huge", [] { return ClaimedSize(40000, 40000); },
                                           "larger than 32768 pixels a side"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JxlWrite, GreysAreWrittenGreyAndComeBackTheSame) {
    const DecodedImage grey = GreyPicture(19, 7);
    const DecodedImage back = DecodeJxl(EncodeJxl(grey, {.lossless = true}), kLimits);
    EXPECT_EQ(back.layout, Layout::Indexed8);
    EXPECT_EQ(back.palette, grey.palette);
    EXPECT_EQ(back.pixels, grey.pixels);
    DecodedImage fewer = grey; // a shorter list of greys is still greys
    fewer.palette.resize(200);
    // Indices must stay inside the 200 entries left, so pixel 36, which held 252, becomes 199.
    for (std::uint8_t& v : fewer.pixels) v = std::min<std::uint8_t>(v, 199);
    EXPECT_EQ(DecodeJxl(EncodeJxl(fewer, {.lossless = true}), kLimits).pixels, fewer.pixels);
}

// Gives the shared TrueColourWriter tests their uniform way into this format: the graphic class,
// writing, reading, and the expected extension and filter text.
struct JxlWriter {
    using Graphic = TJXLImage;
    static Bytes Write(const DecodedImage& image, int quality, bool lossless) {
        return EncodeJxl(image, {.quality = quality, .lossless = lossless});
    }
    static DecodedImage Read(const Bytes& file) { return DecodeJxl(file, kLimits); }
    static constexpr const char* extension = ".jxl";
    static constexpr const char* filter = "JPEG XL images (*.jxl)|*.jxl";
};
} // namespace

namespace imagingtest {
// Instantiated in the namespace of the typed suite, because googletest's macro refers to names
// generated there; hence the unnamed namespace is closed before it and reopened after.
INSTANTIATE_TYPED_TEST_SUITE_P(Jxl, TrueColourWriter, JxlWriter);
} // namespace imagingtest

namespace {

class JxlPictureFiles : public imagingtest::PictureFileTest {};

#ifdef CJXL
// Files made by libjxl's own cjxl from PNGs of ours read as djxl reads them, pixel for pixel,
// and close to the source (exactly, lossless).
TEST_F(JxlPictureFiles, AgreeWithLibjxlsOwnTools) {
    const struct {
        const char* name;
        DecodedImage source;
        const char* options;
    } files[] = {{"lossless.jxl", Gradient(40, 24, Layout::Rgb24), "-d 0"},
                 {"lossless_alpha.jxl", Gradient(40, 24, Layout::Rgba32), "-d 0"},
                 {"lossy.jxl", Gradient(40, 24, Layout::Rgb24), "-d 1"},
                 {"lossy_effort9.jxl", Gradient(40, 24, Layout::Rgba32), "-d 1 -e 9"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // For lossless.jxl this is lossless.jxl.png, the same path djxl is given for its output
        // below. The source PNG may therefore be overwritten, and the later comparisons use
        // f.source in memory.
        const std::string png =
            Write(std::string(f.name) + ".png", imaging::EncodePng(f.source, {}));
        const std::string jxl = (dir / f.name).string();
        const DecodedImage read = imagingtest::ReadAsTheirToolDoes<TJXLImage>(
            std::string(CJXL) + " " + png + " " + jxl + " " + f.options,
            std::string(DJXL) + " " + jxl + " " + jxl + ".png", jxl, jxl + ".png");
        // The options text picks the check, so a new lossless entry has to contain "-d 0"
        // literally to be compared exactly.
        if (std::strstr(f.options, "-d 0")) {
            EXPECT_EQ(read.pixels, f.source.pixels);
        } else {
            EXPECT_GT(Psnr(f.source, read), 30.0);
        }
    }
}
#endif

} // namespace
