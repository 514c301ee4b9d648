// Our reader against Qt's QImageReader on the good files: the same colour at every pixel.
// What Qt does differently, measured, and how the comparison allows for it:
//  - it may swap the indexes of 1-bit files: colours are compared, never indexes;
//  - it widens a channel of n < 8 bits by shifting (5-bit 31 gives 248) where we repeat the
//    bits (255): channels are compared at the n bits the file holds;
//  - it does not read 52- and 56-byte headers: it is given the same file with a 108-byte
//    header, which holds the masks at the same place;
//  - it reads 64-byte OS/2 2.x headers but not their short forms: it is given the same file
//    with a 40-byte header, whose fields are the same;
//  - it refuses an 8-bit header counting more than 256 colours: it is given the same file
//    with the first 256, which are all that is used;
//  - pixels that an RLE stream skips come back as leftover memory: in files that skip pixels
//    only the pixels the stream writes are compared;
//  - it does not read alpha bit fields: it is given the same four masks as bit fields in a
//    108-byte header;
//  - it reads neither 2- nor 64-bit pixels nor RLE24: those files are not compared.
#include "platform/bmp/BmpImage.h"
#include "tests/bmp/GoodFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

using namespace ximage3;

namespace {

using bmptest::GoodFile;

QImage ReadWithQt(const std::vector<std::uint8_t>& bytes, QString& error) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull()) error = reader.errorString();
    return image;
}

// The bits of precision the file gives a channel with this mask (8 for indexed and 24-bit).
int Precision(const bmp::BmpImage& image, std::uint32_t mask) {
    if (image.bitsPerPixel != 16 && image.bitsPerPixel != 32) return 8;
    return std::min(8, std::popcount(mask));
}

bool SameChannel(int qt, int ours, int bits) {
    return qt >> (8 - bits) == ours >> (8 - bits);
}

class QtComparisonTest : public testing::TestWithParam<GoodFile> {};

TEST_P(QtComparisonTest, GivesTheSameColourAtEveryPixel) {
    const GoodFile& g = GetParam();
    const bmp::BmpImage ours = bmp::DecodeBmp(bmptest::Build(g.layout));
    bmptest::FileLayout forQt = g.layout;
    if (forQt.headerSize == 52 || forQt.headerSize == 56) forQt.headerSize = 108;
    if (forQt.headerSize >= 16 && forQt.headerSize < 64 && forQt.headerSize != 40)
        forQt.headerSize = 40;
    if (forQt.compression == 6) {
        forQt.compression = 3;
        forQt.headerSize = 108;
    }
    if (forQt.bitsPerPixel == 8 && forQt.colorsUsed > 256) {
        forQt.colorsUsed = 256;
        forQt.colors.resize(256);
    }
    QString error;
    const QImage theirs = ReadWithQt(bmptest::Build(forQt), error);
    ASSERT_FALSE(theirs.isNull()) << "Qt: " << error.toStdString();
    ASSERT_EQ(theirs.width(), ours.width);
    ASSERT_EQ(theirs.height(), ours.height);

    const bool alpha = theirs.hasAlphaChannel();
    const int r = Precision(ours, ours.redMask), gr = Precision(ours, ours.greenMask),
              b = Precision(ours, ours.blueMask), a = Precision(ours, ours.alphaMask);
    int compared = 0;
    for (int y = 0; y < theirs.height(); ++y) {
        for (int x = 0; x < theirs.width(); ++x) {
            const std::int32_t row = ours.height - 1 - y;
            if (g.skipsPixels && bmptest::StoredValue(ours, x, row) == 0) continue;
            const QRgb q = theirs.pixel(x, y);
            const bmp::Rgba c = bmp::ColorAt(ours, x, row);
            EXPECT_TRUE(SameChannel(qRed(q), c.red, r) && SameChannel(qGreen(q), c.green, gr) &&
                        SameChannel(qBlue(q), c.blue, b) &&
                        (!alpha || SameChannel(qAlpha(q), c.alpha, a)))
                << "pixel " << x << " of displayed row " << y << ": Qt " << qRed(q) << ","
                << qGreen(q) << "," << qBlue(q) << "," << qAlpha(q) << ", ours " << int(c.red)
                << "," << int(c.green) << "," << int(c.blue) << "," << int(c.alpha);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

// The good files of the kinds Qt reads.
std::vector<GoodFile> FilesQtReads() {
    std::vector<GoodFile> files;
    for (const GoodFile& g : bmptest::GoodFiles()) {
        const bool rle24 = g.layout.headerSize != 40 && g.layout.compression == 4;
        if (g.bitsPerPixel != 2 && g.bitsPerPixel != 64 && !rle24) files.push_back(g);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(GoodFiles, QtComparisonTest, testing::ValuesIn(FilesQtReads()),
                         [](const testing::TestParamInfo<GoodFile>& info) {
                             return info.param.name;
                         });

} // namespace
