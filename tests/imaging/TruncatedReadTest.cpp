// Files cut short, read as far as they go when asked (DecodeLimits::readTruncated,
// TImageGraphic::ReadTruncated), and the frame counts of animations: the four readers on files made
// by hand (PNG, GIF) or by the formats' own writers (JPEG, WebP).
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/WebpCodec.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "tests/imaging/PngBuilder.h"
#include "tests/imaging/TestPictures.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace ximage3;
using namespace imagingtest;
using imaging::DecodedImage;
using imaging::DecodeLimits;
using imaging::Layout;

namespace {

constexpr int kWidth = 48, kHeight = 160;

// The PNG file with its one IDAT chunk's data split into chunks of `size` bytes, as writers
// store large pictures: a cut then falls inside a later chunk.
Bytes SplitIdat(const Bytes& png, std::size_t size) {
    auto big32 = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
               std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    Bytes out(png.begin(), png.begin() + 8);
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = big32(at);
        const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
        const Bytes data(png.begin() + long(at) + 8, png.begin() + long(at) + 8 + length);
        if (type != "IDAT") {
            out.insert(out.end(), png.begin() + long(at), png.begin() + long(at) + 12 + length);
        } else {
            for (std::size_t from = 0; from < data.size(); from += size) {
                const Bytes part(data.begin() + long(from),
                                 data.begin() + long(std::min(data.size(), from + size)));
                const Bytes chunk = Chunk("IDAT", part);
                out.insert(out.end(), chunk.begin(), chunk.end());
            }
        }
        at += 12 + length;
    }
    return out;
}

DecodedImage Picture(Layout layout) {
    return Gradient(kWidth, kHeight, layout);
}

// An 8-bit palette picture of 16 colours: a band of colour each 10 rows, so that each row tells
// where it came from.
std::vector<int> BandIndexes() {
    std::vector<int> indexes(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            indexes[std::size_t(y) * kWidth + std::size_t(x)] = (y / 10 + x / 16) % 16;
    return indexes;
}
std::vector<int> SixteenColours() {
    std::vector<int> rgb;
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {i * 16, 255 - i * 16, (i * 40) % 256});
    return rgb;
}

Bytes PalettePng(bool interlaced) {
    PngParts p;
    p.width = kWidth;
    p.height = kHeight;
    p.colorType = 3;
    p.interlaced = interlaced;
    p.samples = BandIndexes();
    for (int v : SixteenColours()) p.plte.push_back(std::uint8_t(v));
    return SplitIdat(Build(p), 64);
}

// In IDAT chunks of `chunk` bytes; 0 for one chunk, which a cut then always falls inside.
Bytes RgbPng(std::size_t chunk = 256) {
    const DecodedImage image = Picture(Layout::Rgb24);
    PngParts p;
    p.width = kWidth;
    p.height = kHeight;
    p.colorType = 2;
    p.samples.assign(image.pixels.begin(), image.pixels.end());
    return chunk ? SplitIdat(Build(p), chunk) : Build(p);
}

Bytes BandGif(bool interlaced, int transparent = -1) {
    GifParts parts;
    parts.width = kWidth;
    parts.height = kHeight;
    parts.globalMap = SixteenColours();
    GifFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.interlaced = interlaced;
    frame.transparent = transparent;
    frame.pixels = BandIndexes();
    parts.frames.push_back(frame);
    return BuildGif(parts);
}

using Decoder = DecodedImage (*)(std::span<const std::uint8_t>, const DecodeLimits&,
                                 const imaging::ProgressFn&);

struct CutCase {
    const char* name;
    Bytes (*make)();
    Decoder decode;
    int tolerance; // of the rows read against the picture's own: 0 for lossless formats
};
void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

DecodedImage DecodeJpegFile(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                            const imaging::ProgressFn& progress) {
    return imaging::DecodeJpeg(file, limits, progress);
}

const CutCase kCutCases[] = {
    {"PalettePng", [] { return PalettePng(false); }, imaging::DecodePng, 0},
    {"RgbPng", [] { return RgbPng(); }, imaging::DecodePng, 0},
    {"OneIdatPng", [] { return RgbPng(0); }, imaging::DecodePng, 0},
    {"Gif", [] { return BandGif(false); }, imaging::DecodeGif, 0},
    {"InterlacedGif", [] { return BandGif(true); }, imaging::DecodeGif, 0},
    {"Jpeg", [] { return WriteJpeg(Picture(Layout::Rgb24)); }, DecodeJpegFile, 12},
    {"LosslessWebp", [] { return WriteWebp(Picture(Layout::Rgb24), true); }, imaging::DecodeWebp,
     0},
    {"LossyWebp", [] { return WriteWebp(Picture(Layout::Rgb24), false); }, imaging::DecodeWebp, 24},
};

// The colour of pixel (x, y), and whether it is fully transparent, in any layout.
struct Seen {
    int r, g, b;
    bool clear;
};
Seen At(const DecodedImage& image, int x, int y) {
    const std::uint8_t* p = image.Row(y) + std::size_t(x) * imaging::BytesPerPixel(image.layout);
    if (image.layout == Layout::Indexed8) {
        const auto& e = image.palette[*p];
        return {e.red, e.green, e.blue, *p == image.transparentIndex || e.alpha == 0};
    }
    return {p[0], p[1], p[2], image.layout == Layout::Rgba32 && p[3] == 0};
}

class CutFiles : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFiles, ReadAsFarAsTheyGoWhenAskedElseRefused) {
    const Bytes whole = GetParam().make();
    const DecodedImage full = GetParam().decode(whole, {}, {});
    ASSERT_EQ(full.rowsRead, -1) << "a whole file is no truncated one";
    // Reading a whole file so asked changes nothing.
    DecodeLimits truncated;
    truncated.readTruncated = true;
    const DecodedImage again = GetParam().decode(whole, truncated, {});
    EXPECT_EQ(again.rowsRead, -1);
    EXPECT_EQ(again.pixels, full.pixels);

    const Bytes cut(whole.begin(), whole.begin() + long(whole.size() * 6 / 10));
    EXPECT_THROW(GetParam().decode(cut, {}, {}), EInvalidGraphic);
    const DecodedImage part = GetParam().decode(cut, truncated, {});
    ASSERT_EQ(part.width, kWidth);
    ASSERT_EQ(part.height, kHeight);
    EXPECT_GT(part.rowsRead, kHeight / 8);
    EXPECT_LT(part.rowsRead, kHeight);
    // Every row is the picture's own or transparent, as many of the first as were read.
    int rowsSeen = 0;
    for (int y = 0; y < kHeight; ++y) {
        const bool clear = At(part, 0, y).clear;
        for (int x = 0; x < kWidth; ++x) {
            const Seen got = At(part, x, y), want = At(full, x, y);
            ASSERT_EQ(got.clear, clear) << "row " << y << " mixes read and unread pixels";
            if (clear) continue;
            ASSERT_LE(std::abs(got.r - want.r), GetParam().tolerance) << x << ", " << y;
            ASSERT_LE(std::abs(got.g - want.g), GetParam().tolerance) << x << ", " << y;
            ASSERT_LE(std::abs(got.b - want.b), GetParam().tolerance) << x << ", " << y;
        }
        rowsSeen += !clear;
    }
    EXPECT_EQ(rowsSeen, part.rowsRead);
    EXPECT_FALSE(At(part, 0, 0).clear) << "the top row is read first in every format";
    EXPECT_TRUE(At(part, 0, kHeight - 1).clear) << "the last row is the last one stored";
}

INSTANTIATE_TEST_SUITE_P(Formats, CutFiles, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where rows arrive out of order, a cut leaves no top that is all there: refused either way.
// A JPEG cut short that its EXIF orientation turns: the rows missing are the file's last
// stored ones, wherever the turn puts them, as if the part read had been turned.
TEST(TruncatedRead, JpegTurnedByItsOrientationMissesItsLastStoredRows) {
    const Bytes whole = WriteJpeg(Picture(Layout::Rgb24));
    const Bytes cut(whole.begin(), whole.begin() + long(whole.size() * 6 / 10));
    DecodeLimits truncated;
    truncated.readTruncated = true;
    const DecodedImage stored = imaging::DecodeJpeg(cut, truncated, {});
    ASSERT_GT(stored.rowsRead, 0);
    for (const int orientation : {2, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const DecodedImage turned =
            imaging::DecodeJpeg(WithExif(cut, orientation, false), truncated, {});
        const DecodedImage expected = imaging::detail::ApplyExifOrientation(stored, orientation);
        EXPECT_EQ(turned.rowsRead, stored.rowsRead);
        ASSERT_EQ(turned.width, expected.width);
        ASSERT_EQ(turned.height, expected.height);
        EXPECT_EQ(turned.layout, expected.layout);
        EXPECT_TRUE(turned.pixels == expected.pixels);
    }
}

TEST(TruncatedRead, InterlacedPngAndProgressiveJpegCutShortStayRefused) {
    DecodeLimits truncated;
    truncated.readTruncated = true;
    const Bytes png = PalettePng(true);
    EXPECT_THROW(
        imaging::DecodePng(Bytes(png.begin(), png.begin() + long(png.size() / 2)), truncated, {}),
        EInvalidGraphic);
    WriteOptions progressive;
    progressive.progressive = true;
    const Bytes jpeg = WriteJpeg(Picture(Layout::Rgb24), progressive);
    EXPECT_THROW(imaging::DecodeJpeg(Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)),
                                     truncated, {}),
                 EInvalidGraphic);
}

// An Indexed8 picture without a transparent index gets one for the rows not read; a picture
// with one keeps it.
TEST(TruncatedRead, PalettePicturesShowTheRowsNotReadThroughTheirTransparentIndex) {
    DecodeLimits truncated;
    truncated.readTruncated = true;
    const Bytes png = PalettePng(false);
    const DecodedImage part =
        imaging::DecodePng(Bytes(png.begin(), png.begin() + long(png.size() / 2)), truncated, {});
    ASSERT_EQ(part.palette.size(), 17u) << "a transparent entry after the sixteen colours";
    EXPECT_EQ(part.transparentIndex, 16);
    EXPECT_EQ(part.palette[16].alpha, 0);
    EXPECT_EQ(part.Row(kHeight - 1)[0], 16);

    const Bytes gif = BandGif(false, 5);
    const DecodedImage cut =
        imaging::DecodeGif(Bytes(gif.begin(), gif.begin() + long(gif.size() / 2)), truncated, {});
    EXPECT_EQ(cut.palette.size(), 16u);
    EXPECT_EQ(cut.transparentIndex, 5);
    EXPECT_EQ(cut.Row(kHeight - 1)[0], 5);
}

class TruncatedGraphic : public FormatFiles {
protected:
    void TearDown() override {
        TImageGraphic::SetDefaultReadTruncated(false);
        FormatFiles::TearDown();
    }
};

// The graphic says how far the file went; TPicture's graphics take the default.
TEST_F(TruncatedGraphic, SaysItIsTruncatedAndHowFarWhenTheDefaultAllowsIt) {
    const Bytes png = RgbPng();
    const std::string path =
        Write("cut.png", Bytes(png.begin(), png.begin() + long(png.size() / 2)));
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic) << "off unless asked";

    TImageGraphic::SetDefaultReadTruncated(true);
    picture.LoadFromFile(path);
    auto* graphic = dynamic_cast<TPngImage*>(picture.Graphic());
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->Truncated());
    const int rows = graphic->RowsRead();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, kHeight);
    EXPECT_EQ(graphic->TruncationNote(),
              "truncated: " + std::to_string(rows * 100 / kHeight) + " % of the rows");
    // As a bitmap, the rows not read are the background colour.
    graphic->SetBackgroundColor(clBlue);
    TBitmap bitmap;
    bitmap.Assign(graphic);
    EXPECT_EQ(bitmap.Canvas()->Pixel(3, kHeight - 1), clBlue);
    EXPECT_NE(bitmap.Canvas()->Pixel(3, 0), clBlue);

    // A whole file says nothing of the kind.
    TPngImage whole;
    whole.LoadFromBytes(png, "whole.png");
    EXPECT_FALSE(whole.Truncated());
    EXPECT_EQ(whole.RowsRead(), kHeight);
    EXPECT_EQ(whole.TruncationNote(), "");
}

// ---- Frame counts ----

TEST(FrameCount, AnimationsCountTheirFramesAndStillPicturesOne) {
    GifParts parts;
    parts.width = 4;
    parts.height = 4;
    parts.globalMap = {0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 3; ++i) {
        GifFrame frame;
        frame.width = 4;
        frame.height = 4;
        frame.transparent = i == 1 ? 0 : -1; // an extension before a later frame is skipped too
        frame.pixels.assign(16, i % 2);
        parts.frames.push_back(frame);
    }
    const Bytes gif = BuildGif(parts);
    EXPECT_EQ(imaging::DecodeGif(gif, {}, {}).frameCount, 3);
    // A later frame cut short is not counted, and does not stop the first being read.
    const Bytes cut(gif.begin(), gif.end() - 6);
    EXPECT_EQ(imaging::DecodeGif(cut, {}, {}).frameCount, 2);
    parts.frames.resize(1);
    EXPECT_EQ(imaging::DecodeGif(BuildGif(parts), {}, {}).frameCount, 1);

    EXPECT_EQ(imaging::DecodeWebp(WriteAnimation(), {}, {}).frameCount, 2);
    EXPECT_EQ(imaging::DecodeWebp(WriteWebp(Picture(Layout::Rgb24), true), {}, {}).frameCount, 1);
    EXPECT_EQ(imaging::DecodePng(RgbPng(), {}, {}).frameCount, 1);

    TGIFImage graphic;
    EXPECT_EQ(graphic.FrameCount(), 0) << "no picture, no frames";
    parts.frames.resize(3, parts.frames[0]);
    graphic.LoadFromBytes(BuildGif(parts), "three.gif");
    EXPECT_EQ(graphic.FrameCount(), 3);
}

} // namespace
