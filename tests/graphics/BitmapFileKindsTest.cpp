// TBitmap::LoadFromFile on every kind of bitmap file the reader takes: the bitmap's format, and
// at every pixel the colour the reader gives (ColorAt); files large enough to be read in
// several blocks, top-down ones, one whose pixels lie far behind its headers, cut ones; and
// bitmap files holding a PNG or JPEG picture, read by the registered format that recognises it.
#include "GraphicsTestSupport.h"
#include "platform/bmp/BmpImage.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/TPicture.h"
#include "tests/bmp/GoodFiles.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace ximage3;

namespace {

using bmptest::Build;
using bmptest::FileLayout;
using V = std::vector<std::uint8_t>;

class BitmapFileKinds : public FolderTest {
protected:
    // Writes into the test's folder, replacing a file of the same name, so loops can reuse one
    // name. Binary mode keeps bytes such as 0x0A from being translated on Windows, and the stream
    // is closed by the time the caller gets the path.
    std::string Write(const std::string& name, const V& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// 2-bit indexes are kept in 4 bits; direct colours in 24 bits, or 32 with alpha (64-bit files
// always have it).
int ExpectedBits(const bmp::BmpImage& file) {
    // A 16-bit file is thus expected at 24 bits, or at 32 if it has an alpha mask, while 1, 4 and
    // 8-bit files keep their depth.
    const int bpp = file.bitsPerPixel;
    if (bpp <= 8) return bpp == 2 ? 4 : bpp;
    return file.alphaMask != 0 || bpp == 64 ? 32 : 24;
}

// The bitmap holds the file's picture: its size, a format that keeps its colours, the colour
// (and alpha, at 32 bits) of every pixel, indexes where the file has them, zero padding.
void ExpectSamePicture(const TBitmap& bitmap, const bmp::BmpImage& file) {
    // Size and depth are asserted first because the loops below compute addresses from them; a
    // mismatch returns before any pixel memory is read. ASSERT leaves only this function, so the
    // calling test goes on with its next file.
    ASSERT_EQ(bitmap.Width(), file.width);
    ASSERT_EQ(bitmap.Height(), file.height);
    ASSERT_EQ(BitsPerPixel(bitmap.PixelFormat()), ExpectedBits(file));
    const auto palette = bitmap.PaletteColors();
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    // Stops after five wrong colours, so that a picture wrong throughout does not flood the log.
    int wrong = 0;
    for (int row = 0; row < file.height && wrong < 5; ++row) {
        const std::uint8_t* p = bitmap.PixelMemory() + std::size_t(row) * bitmap.Stride();
        for (int x = 0; x < file.width && wrong < 5; ++x) {
            const bmp::Rgba c = bmp::ColorAt(file, x, row);
            TColor got = 0;
            int alpha = 255;
            if (bits <= 8) {
                // Four-bit pixels have the even x in the high half of the byte, and one-bit pixels
                // start at the top bit: x = 10 is bit 5 of byte 1. A 2-bit file arrives here with
                // 4-bit indexes, whose values must still equal the stored ones.
                const int index = bits == 8   ? p[x]
                                  : bits == 4 ? (x % 2 ? p[x / 2] & 15 : p[x / 2] >> 4)
                                              : p[x / 8] >> (7 - x % 8) & 1;
                EXPECT_EQ(std::uint64_t(index), bmptest::StoredValue(file, x, row))
                    << "index of pixel " << x << " of row " << row;
                got = palette[std::size_t(index)];
            } else {
                // Pixel memory holds blue, green, red and, at 32 bits, alpha, hence the reversed
                // order in the call to RGB.
                const std::uint8_t* q = p + x * bits / 8;
                got = RGB(q[2], q[1], q[0]);
                if (bits == 32) alpha = q[3];
            }
            if (got != RGB(c.red, c.green, c.blue) || (bits == 32 && alpha != c.alpha)) {
                ADD_FAILURE() << "pixel " << x << " of row " << row << " (from the bottom)";
                ++wrong;
            }
        }
        // Starts at the first byte that no pixel touches: 613 pixels at 24 bits use bytes 0 to
        // 1838, so the check begins at 1839.
        for (int i = (file.width * bits + 7) / 8; i < bitmap.Stride(); ++i)
            EXPECT_EQ(p[i], 0) << "padding byte " << i << " of row " << row;
    }
}

TEST_F(BitmapFileKinds, EveryKindLoadsWithTheReadersColours) {
    for (const bmptest::GoodFile& g : bmptest::GoodFiles()) {
        SCOPED_TRACE(g.name);
        const V bytes = Build(g.layout);
        TBitmap bitmap;
        bitmap.LoadFromFile(Write("kind.bmp", bytes));
        // The expected picture is decoded from the bytes in memory, the tested one loaded through
        // the file, so the two ways of reading are held against each other.
        ExpectSamePicture(bitmap, bmp::DecodeBmp(bytes));
    }
}

// Pixels that are not alike, `bytes` of them.
V Noise(std::size_t bytes) {
    V v(bytes);
    // A fixed start value gives the same bytes on every run, so a failure can be repeated.
    // Unsigned arithmetic wraps by definition, and the top byte is taken because the low bits of
    // such a generator repeat after short cycles.
    std::uint32_t state = 99;
    for (std::uint8_t& b : v) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return v;
}

// Larger than a block of the reader (1 MiB), in both row orders; rows of odd lengths.
FileLayout Large(std::int32_t height, std::uint16_t bpp, std::uint32_t compression = 0,
                 std::vector<std::uint32_t> masks = {}) {
    // 613 pixels leave rows that need padding at several depths: 1839 bytes at 24 bits are stored
    // as 1840. A negative height means top-down rows, so the data size uses its absolute value.
    FileLayout s;
    s.width = 613;
    s.height = height;
    s.bitsPerPixel = bpp;
    s.compression = compression;
    s.masks = std::move(masks);
    // A full table, so that whatever index the noise yields has a colour.
    if (bpp <= 8) s.colors = bmptest::Table(std::size_t{1} << bpp);
    s.data = Noise(std::size_t(bmp::RowStride(s.width, bpp)) * std::size_t(std::abs(height)));
    return s;
}

TEST_F(BitmapFileKinds, LargeFilesLoadWhole) {
    FileLayout farData = Large(500, 24);
    // The filler differs from zero and from the noise, so pixels taken from right behind the
    // headers would not match.
    farData.gap = V(70000, 0xEE); // the pixels begin after the first bytes read
    const struct {
        const char* name;
        FileLayout layout;
    } cases[] = {
        {"bpp24_bottom_up", Large(700, 24)},
        {"bpp24_top_down", Large(-700, 24)},
        {"bpp2_top_down", Large(-3000, 2)},
        {"bpp8_top_down", Large(-1900, 8)},
        {"bpp16_rgb555_bottom_up", Large(1000, 16)},
        {"bpp16_565_top_down", Large(-1000, 16, 3, {0xF800, 0x7E0, 0x1F})},
        {"bpp32_alpha_top_down", Large(-500, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"bpp32_bgr_masks_bottom_up", Large(500, 32, 3, {0xFF, 0xFF00, 0xFF0000})},
        {"bpp64_top_down", Large(-250, 64)},
        {"bpp24_pixels_far_behind_the_headers", farData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const V bytes = Build(c.layout);
        TBitmap bitmap;
        bitmap.LoadFromFile(Write("large.bmp", bytes));
        ExpectSamePicture(bitmap, bmp::DecodeBmp(bytes));
    }
}

TEST_F(BitmapFileKinds, ACutFileIsRefusedAndThePictureKept) {
    // At 24 bits, 700 rows of 1840 bytes are 1,288,000, more than one block of 1,048,576, so the
    // missing byte shows only after a full block has been read. The 10-row file is short in its
    // first block, and the middle one is cut in top-down order.
    for (const FileLayout& layout : {Large(700, 24), Large(-1000, 16), Large(10, 24)}) {
        V bytes = Build(layout);
        // One byte is enough to make the pixel data incomplete while the headers still promise all
        // of it.
        bytes.pop_back();
        TBitmap bitmap;
        // Gives the bitmap a picture to lose. The unchanged address afterwards shows that the
        // failed load did not replace its pixel memory.
        MakeGrey8(bitmap, 4, 3);
        const std::uint8_t* memory = bitmap.PixelMemory();
        try {
            bitmap.LoadFromFile(Write("cut.bmp", bytes));
            ADD_FAILURE() << "loaded a cut file";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Reason, "truncated pixel data");
        }
        EXPECT_EQ(bitmap.PixelMemory(), memory);
    }
}

// ---------------------------------------------------------------------------------------------
// Bitmap files holding a PNG or JPEG file.

const V kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A stand-in for a PNG reader: the signature, then width, height and one colour (red, green,
// blue) that fills the picture. Refuses anything else.
class FlatPng : public TGraphic {
public:
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ == 0; }
    // The file methods throw, so a bitmap can get its embedded picture from this class only
    // through LoadFromBytes.
    void LoadFromFile(const std::string& fileName) override { throw EFOpenError(fileName); }
    void SaveToFile(const std::string& fileName) const override { throw EFCreateError(fileName); }
    void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName) override {
        // Exactly 8 + 5 = 13 bytes are accepted. A file with the right signature but another
        // length is therefore recognised and then refused, which one of the cases below needs.
        if (bytes.size() != kPngSignature.size() + 5 || !Recognizes(bytes))
            throw EInvalidGraphic("Bitmap image is not valid", "not a flat picture", fileName);
        const std::uint8_t* p = bytes.data() + kPngSignature.size();
        width_ = p[0], height_ = p[1], colour_ = RGB(p[2], p[3], p[4]);
    }
    static bool Recognizes(std::span<const std::uint8_t> firstBytes) {
        // The length is compared first, as std::equal would otherwise read past a shorter input.
        return firstBytes.size() >= kPngSignature.size() &&
               std::equal(kPngSignature.begin(), kPngSignature.end(), firstBytes.begin());
    }

protected:
    void CopyToBitmap(TBitmap& bitmap) const override {
        // The 24-bit format set here is what the test of a successful load finds in the bitmap.
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) bitmap.Canvas()->SetPixel(x, y, colour_);
    }

private:
    int width_ = 0, height_ = 0;
    TColor colour_ = clBlack;
};

// A bitmap file of `width` x `height` whose pixel data is the file `embedded`.
V Holding(std::uint32_t compression, std::int32_t width, std::int32_t height, V embedded) {
    // The size given is the header's and need not agree with the embedded picture. A bitmap header
    // has 0 bits per pixel when the data is a JPEG file (compression 4) or a PNG file (compression
    // 5), since the depth is then the embedded file's own.
    FileLayout s;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = 0;
    s.compression = compression;
    s.data = std::move(embedded);
    return Build(s);
}

V FlatPngFile(std::uint8_t width, std::uint8_t height, TColor colour) {
    // Must keep the byte order that FlatPng::LoadFromBytes reads. Width and height are one byte
    // each, so at most 255.
    V v = kPngSignature;
    v.insert(v.end(), {width, height, GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    return v;
}

class EmbeddedPictures : public BitmapFileKinds {
protected:
    void SetUp() override {
        BitmapFileKinds::SetUp();
        // The registration outlives a single test, so TearDown has to undo it: the last test in
        // this file depends on no PNG format being registered.
        TPicture::RegisterFileFormat<FlatPng>("png", "Flat pictures");
    }
    void TearDown() override {
        TPicture::UnregisterFileFormat("png");
        BitmapFileKinds::TearDown();
    }
};

TEST_F(EmbeddedPictures, APngInsideIsReadByTheFormatThatRecognisesIt) {
    TBitmap bitmap;
    bitmap.LoadFromFile(Write("png.bmp", Holding(5, 3, 2, FlatPngFile(3, 2, RGB(200, 10, 30)))));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Canvas()->Pixel(x, y), RGB(200, 10, 30));
}

TEST_F(EmbeddedPictures, WhatCannotBeReadInsideIsRefusedAndThePictureKept) {
    // The first case fails because no format recognises the JPEG bytes. The second is read, but is
    // 3 x 2 where the header says 3 x 3. The third has only one byte after the signature, so
    // FlatPng recognises it and throws, and its own reason must reach the caller.
    const struct {
        const char* name;
        V file;
        std::string reason;
    } cases[] = {
        {"jpeg_no_format_reads", Holding(4, 2, 2, V{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}),
         "the bitmap holds a JPEG picture, and no registered picture format reads JPEG"},
        {"size_differs_from_the_header", Holding(5, 3, 3, FlatPngFile(3, 2, clWhite)),
         "the PNG picture's size differs from the bitmap header's"},
        {"format_refuses_the_bytes",
         Holding(5, 3, 2, V{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 3}), "not a flat picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".bmp", c.file);
        TBitmap bitmap;
        MakeGrey8(bitmap, 4, 3);
        const std::uint8_t* memory = bitmap.PixelMemory();
        try {
            bitmap.LoadFromFile(path);
            ADD_FAILURE() << "loaded it";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, "Bitmap image is not valid");
            EXPECT_EQ(e.Reason, c.reason);
            // The name must be that of the bitmap file, even when the refusal comes from the
            // reader of the embedded picture.
            EXPECT_EQ(e.FileName, path);
        }
        EXPECT_EQ(bitmap.PixelMemory(), memory);
        EXPECT_EQ(bitmap.Width(), 4);
    }
}

// Uses the plain fixture, which registers no picture format. The embedded file is one FlatPng
// would accept, so only the missing registration can be the cause.
TEST_F(BitmapFileKinds, APngInsideWithoutAPngFormatSaysSo) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(Write("png.bmp", Holding(5, 3, 2, FlatPngFile(3, 2, clWhite))));
        ADD_FAILURE() << "loaded it";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Reason, "the bitmap holds a PNG picture, and no registered picture format "
                            "reads PNG");
    }
    // The bitmap was new, so after the refused load it must still be empty, without the size from
    // the header.
    EXPECT_TRUE(bitmap.Empty());
}

} // namespace
