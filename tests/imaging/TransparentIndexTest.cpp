// An 8-bit bitmap's transparent index, written by each format: fully transparent where the format
// can say so (PNG, GIF, WebP), the entry's colour where it cannot (JPEG, Windows bitmaps). The
// files are read back by the formats' own libraries (libspng aside: its chunks are read by
// hand), not by ours.
#include "platform/core/Exception.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/imaging/TGIFImage.h"
#include "platform/imaging/TJPEGImage.h"
#include "platform/imaging/TPngImage.h"
#include "platform/imaging/TWebPImage.h"
#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <webp/decode.h>

using namespace ximage3;
using namespace imagingtest;

namespace {

constexpr int kSide = 24;
constexpr int kClear = 7;                         // the transparent index
constexpr TColor kBackground = RGB(40, 160, 220); // its colour: what formats without alpha show

// 8 colours; the picture's left half is index kClear (the backdrop), its right half indexes
// 0 .. 6 by row.
void Backdropped(TBitmap& bitmap) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 8;
    for (int i = 0; i < 8; ++i)
        lp.palPalEntry[i] = {std::uint8_t(i * 30), std::uint8_t(200 - i * 20), 90, 0};
    lp.palPalEntry[kClear] = {GetRValue(kBackground), GetGValue(kBackground),
                              GetBValue(kBackground), 0};
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(CreatePalette(&lp));
    bitmap.SetSize(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < kSide; ++x) row[x] = std::uint8_t(x < kSide / 2 ? kClear : y % 7);
    }
    bitmap.SetTransparentIndex(kClear);
}

// The bitmap written as a graphic of format G.
template <class G>
void SaveAs(TBitmap& bitmap, const std::string& path) {
    G graphic;
    graphic.Assign(&bitmap);
    graphic.SaveToFile(path);
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The data of the first chunk of that type in a PNG file; empty when there is none.
Bytes PngChunk(const Bytes& png, const char* type) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return Bytes(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return {};
}

// RGBA of every pixel, top row first, by libwebp.
Bytes WebpPixels(const Bytes& file) {
    int width = 0, height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
    if (!rgba || width != kSide || height != kSide) return {};
    Bytes pixels(rgba, rgba + std::size_t(width) * std::size_t(height) * 4);
    WebPFree(rgba);
    return pixels;
}

// RGB of every pixel, top row first, by libjpeg.
Bytes JpegPixels(const Bytes& file) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Bytes pixels(std::size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

class TransparentIndex : public FormatFiles {};

TEST_F(TransparentIndex, FormatsWithAlphaWriteTheIndexTransparentTheOthersItsColour) {
    TBitmap bitmap;
    Backdropped(bitmap);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> save;
        std::function<void(const Bytes&)> check;
    };
    const Case cases[] = {
        {"png", [&bitmap](const std::string& path) { SaveAs<TPngImage>(bitmap, path); },
         [](const Bytes& file) {
             const Bytes trns = PngChunk(file, "tRNS");
             ASSERT_EQ(trns.size(), std::size_t(kClear + 1)) << "alpha up to the clear entry";
             for (int i = 0; i < kClear; ++i) EXPECT_EQ(trns[std::size_t(i)], 255) << i;
             EXPECT_EQ(trns[kClear], 0);
             // The entry keeps its colour under the transparency.
             const Bytes plte = PngChunk(file, "PLTE");
             ASSERT_GE(plte.size(), std::size_t(3 * kClear + 3));
             EXPECT_EQ(RGB(plte[3 * kClear], plte[3 * kClear + 1], plte[3 * kClear + 2]),
                       kBackground);
         }},
        {"gif", [&bitmap](const std::string& path) { SaveAs<TGIFImage>(bitmap, path); },
         [](const Bytes& file) {
             Bytes copy = file;
             std::pair<const Bytes*, std::size_t> source{&copy, 0};
             int error = 0;
             GifFileType* gif = DGifOpen(
                 &source,
                 [](GifFileType* g, GifByteType* to, int n) {
                     auto* s = static_cast<std::pair<const Bytes*, std::size_t>*>(g->UserData);
                     const std::size_t k = std::min(std::size_t(n), s->first->size() - s->second);
                     std::memcpy(to, s->first->data() + s->second, k);
                     s->second += k;
                     return int(k);
                 },
                 &error);
             ASSERT_NE(gif, nullptr);
             ASSERT_EQ(DGifSlurp(gif), GIF_OK);
             GraphicsControlBlock control{};
             ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
             EXPECT_EQ(control.TransparentColor, kClear);
             EXPECT_EQ(gif->SavedImages[0].RasterBits[0], kClear);
             DGifCloseFile(gif, &error);
         }},
        {"webp", [&bitmap](const std::string& path) { SaveAs<TWebPImage>(bitmap, path); },
         [](const Bytes& file) {
             const Bytes rgba = WebpPixels(file);
             ASSERT_FALSE(rgba.empty());
             for (int y = 0; y < kSide; ++y)
                 for (int x = 0; x < kSide; ++x)
                     ASSERT_EQ(rgba[(std::size_t(y) * kSide + x) * 4 + 3], x < kSide / 2 ? 0 : 255)
                         << x << ", " << y;
         }},
        {"jpg", [&bitmap](const std::string& path) { SaveAs<TJPEGImage>(bitmap, path); },
         [](const Bytes& file) {
             const Bytes rgb = JpegPixels(file);
             ASSERT_EQ(rgb.size(), std::size_t(kSide) * kSide * 3);
             // Inside the backdrop, away from the edge the lossy coder blurs.
             const std::size_t at = (std::size_t(kSide / 2) * kSide + 2) * 3;
             EXPECT_NEAR(rgb[at], GetRValue(kBackground), 6);
             EXPECT_NEAR(rgb[at + 1], GetGValue(kBackground), 6);
             EXPECT_NEAR(rgb[at + 2], GetBValue(kBackground), 6);
         }},
        {"bmp", [&bitmap](const std::string& path) { bitmap.SaveToFile(path); },
         [](const Bytes& file) {
             // The colour table after the 14 + 40 bytes of headers: blue, green, red, 0.
             ASSERT_GE(file.size(), std::size_t(54 + 4 * 8));
             const std::uint8_t* entry = file.data() + 54 + 4 * kClear;
             EXPECT_EQ(RGB(entry[2], entry[1], entry[0]), kBackground);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string("backdrop.") + c.name)).string();
        c.save(path);
        c.check(ReadAll(path));
    }
}

TEST_F(TransparentIndex, ComesBackFromTheFormatsThatKeepItAndFollowsTheBitmap) {
    TBitmap bitmap;
    Backdropped(bitmap);
    TPngImage png;
    png.Assign(&bitmap);
    const std::string path = (dir / "round.png").string();
    png.SaveToFile(path);
    TBitmap read;
    read.Assign(nullptr);
    TPngImage again;
    again.LoadFromFile(path);
    read.Assign(&again);
    EXPECT_EQ(read.TransparentIndex(), kClear);

    // Kept by a copy, a new size and a new palette; gone with new indexes or a new picture.
    TBitmap copy;
    copy.Assign(&read);
    EXPECT_EQ(copy.TransparentIndex(), kClear);
    copy.SetSize(4, 4);
    EXPECT_EQ(copy.TransparentIndex(), kClear);
    copy.SetPixelFormat(pf24bit);
    EXPECT_EQ(copy.TransparentIndex(), -1);
    read.Assign(nullptr);
    EXPECT_EQ(read.TransparentIndex(), -1);
    bitmap.SaveToFile((dir / "plain.bmp").string());
    TBitmap loaded;
    Backdropped(loaded);
    loaded.LoadFromFile((dir / "plain.bmp").string());
    EXPECT_EQ(loaded.TransparentIndex(), -1) << "a bitmap file has no transparent index";

    // A bitmap without one writes no transparency.
    bitmap.SetTransparentIndex(-1);
    png.Assign(&bitmap);
    png.SaveToFile(path);
    EXPECT_TRUE(PngChunk(ReadAll(path), "tRNS").empty());
}

TEST_F(TransparentIndex, RefusedOutsideThePaletteRangeAndOnDeeperBitmaps) {
    TBitmap bitmap;
    Backdropped(bitmap);
    for (const int index : {-2, 256}) {
        EXPECT_THROW(bitmap.SetTransparentIndex(index), EInvalidGraphicOperation) << index;
        EXPECT_EQ(bitmap.TransparentIndex(), kClear) << "kept after a refusal";
    }
    TBitmap deep;
    deep.SetSize(2, 2);
    EXPECT_THROW(deep.SetTransparentIndex(0), EInvalidGraphicOperation);
    deep.SetTransparentIndex(-1);
    EXPECT_EQ(deep.TransparentIndex(), -1);
}

} // namespace
