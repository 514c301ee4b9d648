// How large a picture the readers take, for every format: decompression bombs of a few bytes
// refused from their headers before anything of their size is allocated, with a message that
// names the size, the limit and how to raise it; the limits of a picture, of a graphic and of
// the process, each applied exactly.
#include "platform/core/PictureLimits.h"

#include "platform/core/FileIO.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/WebpCodec.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <string>

namespace {

using imaging::DecodedImage;
using imaging::Layout;
using imagingtest::Bytes;

void PutLittle(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// A PNG of the size, grey: its header and one empty IDAT (a bomb's header is all a reader
// sees before it refuses).
Bytes PngOf(std::uint32_t width, std::uint32_t height) {
    const imagingtest::PngParts parts{.width = width, .height = height, .colorType = 0};
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {imagingtest::Chunk("IHDR", imagingtest::Ihdr(parts)),
                               imagingtest::Chunk("IDAT", Bytes{0x78, 0x9C, 0x03, 0, 0, 0, 0, 1}),
                               imagingtest::Chunk("IEND", {})})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// A GIF of one frame of the size, two colours: 35 bytes, whatever the size.
Bytes GifOf(std::uint32_t width, std::uint32_t height) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittle(file, width, 2), PutLittle(file, height, 2);
    file.insert(file.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
    PutLittle(file, width, 2), PutLittle(file, height, 2);
    file.insert(file.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return file;
}

// A JPEG of the size: one of 8 x 8 written by our encoder, its frame header claiming more.
Bytes JpegOf(std::uint32_t width, std::uint32_t height) {
    DecodedImage small{.width = 8, .height = 8, .layout = Layout::Rgb24};
    small.pixels.assign(8 * 8 * 3, 128);
    Bytes file = imaging::EncodeJpeg(small, 90, {});
    for (std::size_t at = 2; at + 9 < file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0xC0) {
            file[at + 5] = std::uint8_t(height >> 8), file[at + 6] = std::uint8_t(height);
            file[at + 7] = std::uint8_t(width >> 8), file[at + 8] = std::uint8_t(width);
            break;
        }
    return file;
}

// A WebP whose extended header claims an animation's canvas of the size (up to 2^24 a side).
Bytes WebpCanvasOf(std::uint32_t width, std::uint32_t height) {
    Bytes file = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
                  'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0,   0,   0};
    PutLittle(file, width - 1, 3), PutLittle(file, height - 1, 3);
    file.insert(file.end(), {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto riff = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[std::size_t(4 + i)] = std::uint8_t(riff >> (8 * i));
    return file;
}

// A lossless WebP of the size (up to 16384 a side) in 34 bytes: its header, and data that ends
// long before the pixels do.
Bytes WebpLosslessOf(std::uint32_t width, std::uint32_t height) {
    Bytes file = {'R', 'I', 'F', 'F', 26,  0,  0, 0, 'W', 'E', 'B',
                  'P', 'V', 'P', '8', 'L', 14, 0, 0, 0,   0x2F};
    PutLittle(file, (width - 1) | (height - 1) << 14, 4);
    file.insert(file.end(), 9, 0);
    return file;
}

// An 8-bit RLE bitmap of the size that ends at once: 1,080 bytes.
Bytes BmpOf(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    Bytes file = {'B', 'M'};
    PutLittle(file, offset + 2, 4), PutLittle(file, 0, 4), PutLittle(file, offset, 4);
    PutLittle(file, 40, 4), PutLittle(file, width, 4), PutLittle(file, height, 4);
    PutLittle(file, 1, 2), PutLittle(file, 8, 2), PutLittle(file, 1, 4), PutLittle(file, 2, 4);
    PutLittle(file, 2835, 4), PutLittle(file, 2835, 4), PutLittle(file, 256, 4);
    PutLittle(file, 0, 4);
    file.insert(file.end(), 256 * 4, 0);
    file.insert(file.end(), {0, 1});
    return file;
}

DecodedImage Rgb10() {
    DecodedImage image{.width = 10, .height = 10, .layout = Layout::Rgb24};
    image.pixels.resize(300);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 7);
    return image;
}

DecodedImage Indexed10() {
    DecodedImage image{.width = 10, .height = 10, .layout = Layout::Indexed8};
    image.palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    image.pixels.assign(100, 1);
    return image;
}

struct BombCase {
    const char* name;
    const char* extension;
    Bytes (*make)(std::uint32_t, std::uint32_t);
    std::uint32_t width, height;
    const char* reason; // the start of EPictureTooLarge's Reason
};
void PrintTo(const BombCase& c, std::ostream* out) {
    *out << c.name;
}

class Bombs : public imagingtest::FormatFiles, public testing::WithParamInterface<BombCase> {};

// Through TPicture as a program reads: refused with EPictureTooLarge naming the file, the size
// and the limit, nothing of the claimed size allocated, the previous picture kept.
TEST_P(Bombs, AreRefusedFromTheirHeadersBeforeAllocating) {
    const BombCase& c = GetParam();
    TPicture picture;
    picture.LoadFromFile(Write("good.png", imaging::EncodePng(Rgb10(), {})));
    TGraphic* before = picture.Graphic();
    const Bytes bomb = c.make(c.width, c.height);
    EXPECT_LT(bomb.size(), 1100u);
    const std::string path = Write(std::string(c.name) + c.extension, bomb);
    bmptest::AllocationProbe probe;
    try {
        picture.LoadFromFile(path);
        ADD_FAILURE() << "read";
    } catch (const EPictureTooLarge& e) {
        EXPECT_EQ(e.FileName, path);
        EXPECT_EQ(e.Message, path + " is too large to read: " + e.Reason);
        EXPECT_EQ(e.Reason.rfind(c.reason, 0), 0u) << e.Reason;
        EXPECT_NE(e.Reason.find("SetDefaultPictureLimits"), std::string::npos) << e.Reason;
    }
    EXPECT_LT(probe.largest(), std::size_t(1) << 20);
    EXPECT_EQ(picture.Graphic(), before);
}

INSTANTIATE_TEST_SUITE_P(
    OfEveryFormat, Bombs,
    testing::Values(
        BombCase{"png_23000_grey", ".png", PngOf, 23000, 23000,
                 "23000 x 23000 pixels (529,000,000) are more than the limit of 178,956,970 "
                 "pixels, TPictureLimits::MaxPixels"},
        BombCase{"gif_32768_by_16384", ".gif", GifOf, 32768, 16384,
                 "32768 x 16384 pixels (536,870,912) are more than the limit of 178,956,970"},
        BombCase{"png_30000", ".png", PngOf, 30000, 30000, "30000 x 30000 pixels (900,000,000)"},
        BombCase{"gif_30000", ".gif", GifOf, 30000, 30000, "30000 x 30000 pixels (900,000,000)"},
        BombCase{"jpeg_30000", ".jpg", JpegOf, 30000, 30000, "30000 x 30000 pixels (900,000,000)"},
        BombCase{"webp_30000", ".webp", WebpCanvasOf, 30000, 30000,
                 "30000 x 30000 pixels (900,000,000)"},
        BombCase{"bmp_30000", ".bmp", BmpOf, 30000, 30000, "30000 x 30000 pixels (900,000,000)"},
        // Under the pixel cap, over the bytes: a WebP animation composes on three canvases.
        BombCase{"webp_canvas_over_the_bytes", ".webp", WebpCanvasOf, 13000, 13000,
                 "13000 x 13000 pixels need 2,028,000,000 bytes to read, more than the limit of "
                 "1,073,741,824 bytes, TPictureLimits::MaxBytes"}),
    [](const auto& info) { return std::string(info.param.name); });

class SmallBombs : public imagingtest::FormatFiles {};

// Under both caps, a 34-byte lossless WebP of 12000 x 12000 is read as far as its data goes,
// which is not far: it is refused for its data, and nothing of its size was allocated.
TEST_F(SmallBombs, ALosslessWebpUnderTheCapsCostsOnlyWhatItsDataHolds) {
    const Bytes bomb = WebpLosslessOf(12000, 12000);
    EXPECT_EQ(bomb.size(), 34u);
    TPicture picture;
    bmptest::AllocationProbe probe;
    try {
        picture.LoadFromFile(Write("bomb.webp", bomb));
        ADD_FAILURE() << "read";
    } catch (const EPictureTooLarge& e) {
        ADD_FAILURE() << e.Message;
    } catch (const EInvalidGraphic& e) {
        EXPECT_FALSE(e.Reason.empty());
    }
    EXPECT_LT(probe.largest(), std::size_t(1) << 20);
}

// A 10 x 10 picture of every format, as our writers make it: 300 bytes of pixels (100 for the
// GIF's indexes).
struct FormatCase {
    const char* extension;
    Bytes (*make)();
};
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.extension;
}

class Limits : public imagingtest::FormatFiles, public testing::WithParamInterface<FormatCase> {
protected:
    std::string File() {
        return Write(std::string("ten") + GetParam().extension, GetParam().make());
    }
    // The process's defaults put back after each test.
    void TearDown() override {
        SetDefaultPictureLimits({});
        FormatFiles::TearDown();
    }
};

TEST_P(Limits, APicturesLimitsAreAppliedExactlyAndRaiseable) {
    const std::string file = File();
    TPicture picture;
    picture.Limits.MaxPixels = 99;
    try {
        picture.LoadFromFile(file);
        ADD_FAILURE() << "read over MaxPixels";
    } catch (const EPictureTooLarge& e) {
        EXPECT_EQ(e.Reason.rfind("10 x 10 pixels (100) are more than the limit of 99 pixels", 0),
                  0u)
            << e.Reason;
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
    picture.Limits.MaxPixels = 100;
    picture.LoadFromFile(file);
    EXPECT_EQ(picture.Width(), 10);

    picture.Limits.MaxBytes = 99;
    try {
        picture.LoadFromFile(file);
        ADD_FAILURE() << "read over MaxBytes";
    } catch (const EPictureTooLarge& e) {
        EXPECT_NE(e.Reason.find("bytes to read, more than the limit of 99 bytes"),
                  std::string::npos)
            << e.Reason;
    }
    EXPECT_EQ(picture.Width(), 10) << "the picture read before stays";
}

// The process's limits go to every picture and graphic made after they are set, not to those
// made before; a graphic read on its own keeps to its own.
TEST_P(Limits, TheProcessDefaultsGoToWhatIsMadeAfterThem) {
    const std::string file = File();
    TPicture before;
    SetDefaultPictureLimits({.MaxPixels = 99});
    EXPECT_EQ(DefaultPictureLimits().MaxPixels, 99u);
    TPicture after;
    EXPECT_THROW(after.LoadFromFile(file), EPictureTooLarge);
    before.LoadFromFile(file);
    EXPECT_EQ(before.Width(), 10);

    // The graphic that read it, loading again on its own: the limits it took when it was made.
    TGraphic* graphic = before.Graphic();
    graphic->Limits.MaxPixels = 99;
    EXPECT_THROW(graphic->LoadFromFile(file), EPictureTooLarge);
    EXPECT_EQ(graphic->Width(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    OfEveryFormat, Limits,
    testing::Values(FormatCase{".png", [] { return imaging::EncodePng(Rgb10(), {}); }},
                    FormatCase{".gif", [] { return imaging::EncodeGif(Indexed10(), {}); }},
                    FormatCase{".jpg", [] { return imaging::EncodeJpeg(Rgb10(), 90, {}); }},
                    FormatCase{".webp", [] { return imaging::EncodeWebp(Rgb10(), {}); }},
                    FormatCase{".lossless.webp",
                               [] { return imaging::EncodeWebp(Rgb10(), {.lossless = true}); }},
                    FormatCase{".bmp",
                               [] {
                                   TPngImage png;
                                   png.SetImage(Rgb10());
                                   TBitmap bitmap;
                                   bitmap.Assign(&png);
                                   const std::string path = testing::TempDir() + "ten.bmp";
                                   bitmap.SaveToFile(path);
                                   return ReadFileBytes(path, 1u << 20);
                               }}),
    [](const auto& info) {
        std::string name = info.param.extension + 1;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });

// A picture a bitmap file holds in place of pixels is read with the bitmap's limits: a PNG of
// 16-bit samples needs more to read (its samples, then the picture) than the 32-bit bitmap the
// header's size is measured as.
TEST_F(SmallBombs, APictureInsideABitmapKeepsToTheBitmapsLimits) {
    imagingtest::PngParts parts{.width = 10, .height = 10, .bitDepth = 16, .colorType = 6};
    parts.samples.assign(10 * 10 * 4, 1000);
    const Bytes png = imagingtest::Build(parts);
    Bytes file = {'B', 'M'};
    PutLittle(file, 14 + 40 + std::uint32_t(png.size()), 4), PutLittle(file, 0, 4);
    PutLittle(file, 14 + 40, 4), PutLittle(file, 40, 4), PutLittle(file, 10, 4);
    PutLittle(file, 10, 4), PutLittle(file, 1, 2), PutLittle(file, 0, 2), PutLittle(file, 5, 4);
    PutLittle(file, std::uint32_t(png.size()), 4);
    file.insert(file.end(), 16, 0);
    file.insert(file.end(), png.begin(), png.end());
    const std::string path = Write("holds.bmp", file);
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    EXPECT_EQ(bitmap.Width(), 10);
    bitmap.Limits.MaxBytes = 400;
    EXPECT_THROW(bitmap.LoadFromFile(path), EPictureTooLarge);
    EXPECT_EQ(bitmap.Width(), 10);
}

} // namespace
