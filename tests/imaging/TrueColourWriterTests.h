// What the writers of the formats that hold true colour only (AVIF, JPEG XL) owe, checked the
// same way for each: lossless exactly and lossy close, a smaller file at a lower quality, a
// palette picture back as its colours (alpha for its transparent index), the refusals, and a
// save through the graphic read back through TPicture. A format instantiates the suite with its
// traits:
//
//   struct AvifWriter {
//       using Graphic = THEIFImage;
//       static Bytes Write(const DecodedImage&, int quality, bool lossless);
//       static DecodedImage Read(const Bytes&);
//       static constexpr const char* extension = ".avif";
//       static constexpr const char* filter = "HEIF and AVIF images (*.heic;*.heif;*.avif)";
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Avif, TrueColourWriter, AvifWriter);
//
// And how such a format's files made by the library's own command-line tools are compared with
// what those tools read of them (ReadAsTheirToolDoes).
#pragma once

#include "JpegWebpTestSupport.h"
#include "platform/graphics/TBitmap.h"

#include <cstdlib>
#include <string>

namespace imagingtest {

template <class Traits>
class TrueColourWriter : public PictureFileTest {};
TYPED_TEST_SUITE_P(TrueColourWriter);

TYPED_TEST_P(TrueColourWriter, WritesWhatItsReaderReadsBackLosslessOrClose) {
    for (const Layout layout : {Layout::Rgb24, Layout::Rgba32}) {
        const DecodedImage source = Gradient(30, 17, layout);
        const DecodedImage exact = TypeParam::Read(TypeParam::Write(source, 90, true));
        EXPECT_EQ(exact.layout, layout);
        EXPECT_EQ(exact.pixels, source.pixels);
        const Bytes small = TypeParam::Write(source, 10, false);
        const Bytes fine = TypeParam::Write(source, 95, false);
        EXPECT_LT(small.size(), fine.size());
        EXPECT_GT(Psnr(source, TypeParam::Read(fine)), 30.0);
    }
}

TYPED_TEST_P(TrueColourWriter, PalettePicturesComeBackAsTheirColours) {
    DecodedImage palette{.width = 3, .height = 2, .layout = Layout::Indexed8};
    palette.palette = {{10, 20, 30, 255}, {200, 100, 0, 255}, {0, 0, 255, 255}};
    palette.pixels = {0, 1, 2, 2, 1, 0};
    const DecodedImage opaque = TypeParam::Read(TypeParam::Write(palette, 90, true));
    EXPECT_EQ(opaque.layout, Layout::Rgb24);
    EXPECT_EQ(ColourAt(opaque, 1, 0), (Rgb{200, 100, 0}));
    EXPECT_EQ(ColourAt(opaque, 0, 1), (Rgb{0, 0, 255}));
    palette.transparentIndex = 1;
    const DecodedImage clear = TypeParam::Read(TypeParam::Write(palette, 90, true));
    ASSERT_EQ(clear.layout, Layout::Rgba32);
    EXPECT_EQ(clear.pixels[4 * 1 + 3], 0);
    EXPECT_EQ(clear.pixels[4 * 0 + 3], 255);
}

TYPED_TEST_P(TrueColourWriter, RefusesWhatItCannotWrite) {
    EXPECT_THROW((void)TypeParam::Write(DecodedImage{}, 90, false), EInvalidGraphicOperation);
    EXPECT_THROW((void)TypeParam::Write(Gradient(4, 4, Layout::Rgb24), 101, false),
                 EInvalidGraphicOperation);
    typename TypeParam::Graphic graphic;
    EXPECT_EQ(graphic.CompressionQuality(), 90);
    EXPECT_THROW(graphic.SetCompressionQuality(-1), EInvalidGraphicOperation);
    EXPECT_EQ(graphic.CompressionQuality(), 90);
}

TYPED_TEST_P(TrueColourWriter, SavedAndReadThroughTPictureIntoABitmap) {
    typename TypeParam::Graphic graphic;
    graphic.SetImage(Gradient(30, 20, Layout::Rgba32));
    graphic.SetLossless(true);
    const std::string path = (this->dir / (std::string("saved") + TypeParam::extension)).string();
    graphic.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    auto* read = dynamic_cast<typename TypeParam::Graphic*>(picture.Graphic());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Image().pixels, graphic.Image().pixels);
    TBitmap bitmap;
    bitmap.Assign(read);
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    EXPECT_NE(GraphicFilter().find(TypeParam::filter), std::string::npos) << GraphicFilter();
}

REGISTER_TYPED_TEST_SUITE_P(TrueColourWriter, WritesWhatItsReaderReadsBackLosslessOrClose,
                            PalettePicturesComeBackAsTheirColours, RefusesWhatItCannotWrite,
                            SavedAndReadThroughTPictureIntoABitmap);

// Runs `make` (a tool writing `file`) and `convert` (a tool reading it into the PNG `png`),
// reads `file` through TPicture as a Graphic and `png` as the tool's view of it, expects the
// same pixels, and gives ours; an empty picture when a step failed.
template <class Graphic>
DecodedImage ReadAsTheirToolDoes(const std::string& make, const std::string& convert,
                                 const std::string& file, const std::string& png) {
    for (const std::string& command : {make, convert}) {
        const std::string quiet = command + " > /dev/null 2>&1";
        if (std::system(quiet.c_str()) != 0) {
            ADD_FAILURE() << command;
            return {};
        }
    }
    TPicture ours;
    ours.LoadFromFile(file);
    TPicture theirs;
    theirs.LoadFromFile(png);
    auto* read = dynamic_cast<Graphic*>(ours.Graphic());
    auto* reference = dynamic_cast<TImageGraphic*>(theirs.Graphic());
    if (!read || !reference) {
        ADD_FAILURE() << file << " or " << png << " not read as its format";
        return {};
    }
    EXPECT_EQ(read->Image().pixels, reference->Image().pixels);
    return read->Image();
}

} // namespace imagingtest
