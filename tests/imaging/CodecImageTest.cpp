// What TCodecImage makes of a codec, shown on codecs of the test's own that record what they
// are given: the signature check and the name reach the registry and the messages, the
// settings reach the writer, a quality outside the codec's range is refused, a writer of
// palette pictures is given one, and only codecs with a quality or a lossless choice offer them.
#include "platform/core/Exception.h"
#include "platform/imaging/TCodecImage.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TWebPImage.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ximage3;

using imaging::DecodedImage;
using imaging::Layout;

namespace {

// What the codecs below were last given.
struct Seen {
    DecodedImage written;
    imaging::WriteSettings settings;
    int writes = 0;
};
// The codecs are constants built from plain functions with no object of their own, so the writer
// leaves what it was given in this one global for the tests to read.
Seen seen;

// An empty span is turned down before its first byte is read. Bytes after the first play no part.
bool StartsWithQ(std::span<const std::uint8_t> firstBytes) {
    return !firstBytes.empty() && firstBytes[0] == 'Q';
}
// Reading fails whatever the bytes are, and its text becomes the tail of the message that the
// signature test compares.
DecodedImage RefuseAll(std::span<const std::uint8_t>, const imaging::DecodeLimits&,
                       const imaging::ProgressFn&) {
    throw EInvalidGraphic("no pictures here");
}
// Copies the picture and the settings, so a test can still inspect them after SaveToFile has
// returned. The single byte it returns is one that StartsWithQ accepts.
std::vector<std::uint8_t> Record(const DecodedImage& image, const imaging::WriteSettings& settings,
                                 const imaging::ProgressFn&) {
    seen.written = image;
    seen.settings = settings;
    ++seen.writes;
    return {'Q'};
}

constexpr imaging::ImageCodec kPlain{
    .name = "Plain", .recognizes = StartsWithQ, .decode = RefuseAll, .encode = Record};
// The range 5 to 60 is narrow on purpose for the tests: 4 and 61 are the nearest refused values,
// and the default of 90 lies outside it.
constexpr imaging::ImageCodec kTuned{.name = "Tuned",
                                     .recognizes = StartsWithQ,
                                     .decode = RefuseAll,
                                     .encode = Record,
                                     .lowestQuality = 5,
                                     .highestQuality = 60,
                                     .hasLossless = true};
constexpr imaging::ImageCodec kPalettes{.name = "Palettes",
                                        .recognizes = StartsWithQ,
                                        .decode = RefuseAll,
                                        .encode = Record,
                                        .palettesOnly = true};

using TPlain = TCodecImage<kPlain>;
using TTuned = TCodecImage<kTuned>;
using TPalettes = TCodecImage<kPalettes>;

// Asks only whether the call would compile; nothing is run. A class without the setter makes the
// concept false instead of breaking the build.
template <class G>
concept HasQuality = requires(G g) {
    g.SetCompressionQuality(50);
};
template <class G>
concept HasLossless = requires(G g) {
    g.SetLossless(true);
};

// Checked while compiling: a setter that appears on or vanishes from one of these classes stops
// the build before a test can run.
static_assert(!HasQuality<TPlain> && !HasLossless<TPlain>);
static_assert(HasQuality<TTuned> && HasLossless<TTuned>);
static_assert(!HasQuality<TPngImage> && !HasQuality<TGIFImage>);
static_assert(HasQuality<TJPEGImage> && !HasLossless<TJPEGImage>);
static_assert(HasQuality<TWebPImage> && HasLossless<TWebPImage>);

class CodecImage : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory, which TearDown deletes whole.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("codec-image-test-" + std::to_string(::getpid()));
    void SetUp() override {
        // The record outlives each test, so it is cleared here; otherwise the count of writes
        // would include those of earlier tests.
        seen = {};
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }

    static DecodedImage Rgb(int width, int height, std::uint8_t value) {
        DecodedImage image;
        image.width = width;
        image.height = height;
        image.layout = Layout::Rgb24;
        // Width and layout are set first because the stride is worked out from the picture's own
        // fields.
        image.pixels.assign(image.Stride() * std::size_t(height), value);
        return image;
    }
};

TEST_F(CodecImage, TheSignatureCheckAndTheNameAreTheCodecs) {
    const std::vector<std::uint8_t> q{'Q', 1}, other{'P', 1};
    EXPECT_TRUE(TPlain::Recognizes(q));
    EXPECT_FALSE(TPlain::Recognizes(other));
    TPlain plain;
    try {
        plain.LoadFromBytes(q, "a.plain");
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "a.plain is not a valid Plain picture: no pictures here");
    }
}

TEST_F(CodecImage, TheQualityStaysInTheCodecsRangeAndReachesTheWriterWithLossless) {
    TTuned tuned;
    EXPECT_EQ(tuned.CompressionQuality(), 90) << "the default, whatever the range";
    EXPECT_FALSE(tuned.Lossless());
    // Both ends of the range are accepted. The order matters, since 60 is left in place for the
    // checks that follow.
    for (const int quality : {5, 60}) {
        tuned.SetCompressionQuality(quality);
        EXPECT_EQ(tuned.CompressionQuality(), quality);
    }
    for (const int quality : {4, 61}) {
        try {
            tuned.SetCompressionQuality(quality);
            ADD_FAILURE() << quality << ": no error";
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.Message, "Tuned quality must be 5 to 60, not " + std::to_string(quality));
        }
        EXPECT_EQ(tuned.CompressionQuality(), 60) << "kept after " << quality;
    }
    tuned.SetLossless(true);
    tuned.SetImage(Rgb(2, 1, 7));
    tuned.SaveToFile(Path("tuned"));
    EXPECT_EQ(seen.writes, 1);
    EXPECT_EQ(seen.settings.quality, 60);
    EXPECT_TRUE(seen.settings.lossless);
    EXPECT_EQ(seen.written.pixels, tuned.Image().pixels);
}

// A writer of palette pictures only is given true colour reduced to a palette, and palette
// pictures as they are; other writers take true colour as it is.
TEST_F(CodecImage, AWriterOfPalettesOnlyIsGivenAPalettePicture) {
    TPalettes palettes;
    palettes.SetImage(Rgb(3, 2, 200));
    palettes.SaveToFile(Path("reduced"));
    ASSERT_EQ(seen.written.layout, Layout::Indexed8);
    EXPECT_EQ(seen.written.width, 3);
    EXPECT_EQ(seen.written.height, 2);
    // Looks the colour up through the first pixel's index, so the test does not depend on where
    // the reduction puts it in the palette. Both at() calls throw if the pixel or the entry is not
    // there.
    const imaging::PaletteEntry colour = seen.written.palette.at(seen.written.pixels.at(0));
    EXPECT_EQ(colour, (imaging::PaletteEntry{200, 200, 200, 255}));

    DecodedImage indexed;
    indexed.width = 2;
    indexed.height = 1;
    indexed.layout = Layout::Indexed8;
    indexed.palette = {{1, 2, 3}, {4, 5, 6}};
    // The indexes run against the palette's order, so a palette that was sorted or renumbered on
    // the way would show.
    indexed.pixels = {1, 0};
    palettes.SetImage(indexed);
    palettes.SaveToFile(Path("indexed"));
    EXPECT_EQ(seen.written.palette, indexed.palette);
    EXPECT_EQ(seen.written.pixels, indexed.pixels);

    TPlain plain;
    plain.SetImage(Rgb(3, 2, 200));
    plain.SaveToFile(Path("plain"));
    // The save before this one left Indexed8 in the record, so Rgb24 also proves that this save
    // reached the writer.
    EXPECT_EQ(seen.written.layout, Layout::Rgb24);
}

} // namespace
