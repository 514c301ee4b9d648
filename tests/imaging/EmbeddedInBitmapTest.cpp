// A Windows bitmap whose pixel data is a whole PNG or JPEG file, read by the registered formats:
// what the bitmap holds comes out as the format reads it, indexes and palette included.
#include "platform/core/Exception.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/PngCodec.h"
#include "tests/bmp/BmpBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ximage3;

using imaging::DecodedImage;
using imaging::Layout;

namespace {

class EmbeddedInBitmap : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("embedded-in-bitmap-" + std::to_string(::getpid()));
    void SetUp() override {
        RegisterPictureFormats();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A bitmap file of the picture's size holding `file` with the given compression.
    std::string Holding(const char* name, std::uint32_t compression, const DecodedImage& picture,
                        std::vector<std::uint8_t> file) {
        bmptest::FileLayout layout;
        layout.width = picture.width;
        layout.height = picture.height;
        layout.bitsPerPixel = 0;
        layout.compression = compression;
        layout.data = std::move(file);
        const auto bytes = bmptest::Build(layout);
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
};

// 5 x 3 indexes over a palette of 6 colours, each index somewhere else.
DecodedImage PalettePicture() {
    DecodedImage image;
    image.width = 5;
    image.height = 3;
    image.layout = Layout::Indexed8;
    image.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 99, 199}, {250, 250, 5}};
    for (int i = 0; i < 15; ++i) image.pixels.push_back(std::uint8_t((i * 7) % 6));
    return image;
}

} // namespace

TEST_F(EmbeddedInBitmap, APngInsideKeepsItsIndexesAndPalette) {
    const DecodedImage picture = PalettePicture();
    TBitmap bitmap;
    bitmap.LoadFromFile(Holding("png.bmp", 5, picture, imaging::EncodePng(picture, {})));
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(GetPaletteEntries(bitmap.Palette(), 0, 256, nullptr), 6u);
    for (int top = 0; top < 3; ++top) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(top));
        for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], picture.Row(top)[x]) << x << "," << top;
    }
    EXPECT_EQ(bitmap.PaletteColors()[4], RGB(9, 99, 199));
}

TEST_F(EmbeddedInBitmap, AJpegInsideIsReadAsItsGreys) {
    // A grey JPEG reads as 256 greys; flat blocks survive the compression closely.
    DecodedImage grey;
    grey.width = 16;
    grey.height = 8;
    grey.layout = Layout::Indexed8;
    for (int i = 0; i < 256; ++i)
        grey.palette.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) grey.pixels.push_back(x < 8 ? 40 : 200);

    TBitmap bitmap;
    bitmap.LoadFromFile(Holding("jpeg.bmp", 4, grey, imaging::EncodeJpeg(grey, 95, {})));
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    ASSERT_EQ(bitmap.Width(), 16);
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(3));
    EXPECT_NEAR(row[2], 40, 3);
    EXPECT_NEAR(row[13], 200, 3);
}

TEST_F(EmbeddedInBitmap, ACorruptPictureInsideIsRefusedAndThePictureKept) {
    const DecodedImage picture = PalettePicture();
    std::vector<std::uint8_t> png = imaging::EncodePng(picture, {});
    png.resize(png.size() / 2); // cut in the middle of its data
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 2);
    EXPECT_THROW(bitmap.LoadFromFile(Holding("cut.bmp", 5, picture, png)), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}
