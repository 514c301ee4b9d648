// Pictures made by other programs (Pillow, ImageMagick, libtiff's tools: peer/make-peer-pictures.py
// writes them when the tests are built), read through TPicture as a program reads them, against
// what Pillow reads of the same file: palette and grey pictures index for index, true colour
// within the file's tolerance.
#include "platform/graphics/TPicture.h"
#include "platform/imaging/TIconImage.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/TPNMImage.h"
#include "platform/imaging/TTIFFImage.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::Layout;

std::vector<std::string> PeerPictures() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(XIMAGE3_PEER_PICTURES))
        if (entry.path().extension() != ".expect") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What Pillow read: the sizes, how far a channel may be off, RGBA and (for palettes and greys)
// the indexes.
struct Expected {
    int width = 0, height = 0, tolerance = 0;
    bool indexed = false;
    std::vector<std::uint8_t> rgba, indexes;
};

Expected ReadExpected(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Expected e;
    int indexed = 0;
    in >> e.width >> e.height >> e.tolerance >> indexed;
    in.get();
    e.indexed = indexed != 0;
    const std::vector<std::uint8_t> rest((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    const std::size_t pixels = std::size_t(e.width) * std::size_t(e.height);
    if (rest.size() != pixels * (e.indexed ? 5 : 4)) return {};
    e.rgba.assign(rest.begin(), rest.begin() + std::ptrdiff_t(pixels * 4));
    if (e.indexed) e.indexes.assign(rest.begin() + std::ptrdiff_t(pixels * 4), rest.end());
    return e;
}

// Pixel i of the picture as red, green, blue, alpha.
std::array<int, 4> RgbaOf(const DecodedImage& image, std::size_t i) {
    const std::uint8_t* p = image.pixels.data() + i * std::size_t(BytesPerPixel(image.layout));
    if (image.layout == Layout::Indexed8) {
        const imaging::PaletteEntry& e = image.palette[*p];
        return {e.red, e.green, e.blue, e.alpha};
    }
    return {p[0], p[1], p[2], image.layout == Layout::Rgba32 ? p[3] : 255};
}

class PeerPicture : public imagingtest::FormatFiles,
                    public ::testing::WithParamInterface<std::string> {};

TEST_P(PeerPicture, ReadsAsPillowReadsIt) {
    const std::string path = std::string(XIMAGE3_PEER_PICTURES) + "/" + GetParam();
    const Expected expected = ReadExpected(path + ".expect");
    ASSERT_GT(expected.width, 0) << "no valid .expect beside " << path;
    TPicture picture;
    picture.LoadFromFile(path);
    auto* graphic = dynamic_cast<TImageGraphic*>(picture.Graphic());
    ASSERT_NE(graphic, nullptr);
    // Read by the format registered for its extension, found by its content.
    const std::string extension = std::filesystem::path(path).extension().string().substr(1);
    for (const TPictureFileFormat& format : TPicture::FileFormats())
        if (format.Extension == extension) {
            const std::unique_ptr<TGraphic> made = format.GraphicClass.Create();
            EXPECT_EQ(typeid(*graphic), typeid(*made));
        }
    const DecodedImage& image = graphic->Image();
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    if (expected.indexed) {
        ASSERT_EQ(image.layout, Layout::Indexed8);
        EXPECT_EQ(image.pixels, expected.indexes);
    }
    int worst = 0, mismatches = 0;
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::array<int, 4> have = RgbaOf(image, i);
        // The colour of a fully transparent pixel is not part of the picture.
        const int channels = have[3] == 0 && expected.rgba[i * 4 + 3] == 0 ? 0 : 4;
        for (int c = 0; c < channels; ++c) {
            const int off = std::abs(have[std::size_t(c)] - expected.rgba[i * 4 + std::size_t(c)]);
            worst = std::max(worst, off);
            if (off > expected.tolerance && ++mismatches <= 3)
                ADD_FAILURE() << "pixel " << i % std::size_t(image.width) << ","
                              << i / std::size_t(image.width) << " channel " << c << ": " << off
                              << " off";
        }
    }
    RecordProperty("worst_channel_difference", worst);
    EXPECT_LE(worst, expected.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, PeerPicture, ::testing::ValuesIn(PeerPictures()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// What our writers write, read by Pillow: a palette picture's colours exactly. (Neither TIFF's
// palette nor PNM holds alpha, and Pillow drops the palette's alpha of the PNG inside an icon.)
template <class Graphic>
void ExpectPillowReadsItsFile(const std::string& path) {
    DecodedImage image;
    image.width = 7;
    image.height = 3;
    image.layout = Layout::Indexed8;
    for (int i = 0; i < 12; ++i)
        image.palette.push_back({std::uint8_t(i * 20), std::uint8_t(255 - i * 9),
                                 std::uint8_t(i * 7 + 3), std::uint8_t(i == 5 ? 0 : 255)});
    image.transparentIndex = 5;
    for (int i = 0; i < 21; ++i) image.pixels.push_back(std::uint8_t((i * 5) % 12));
    Graphic graphic;
    graphic.SetImage(image);
    graphic.SaveToFile(path);
    const std::string rgba = path + ".rgba";
    const std::string command =
        std::string(XIMAGE3_PEER_PYTHON) +
        " -c 'import sys; from PIL import Image; "
        "open(sys.argv[2], \"wb\").write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())' " +
        path + " " + rgba;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(rgba, std::ios::binary);
    const std::vector<std::uint8_t> pillow((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    ASSERT_EQ(pillow.size(), 21u * 4u);
    // The transparent entry's colour is the format's to choose (PNM composes it onto white):
    // the opaque pixels are compared.
    for (std::size_t i = 0; i < 21; ++i) {
        const std::array<int, 4> ours = RgbaOf(image, i);
        for (std::size_t c = 0; c < 3 && ours[3] == 255; ++c)
            EXPECT_EQ(pillow[i * 4 + c], ours[c]) << "pixel " << i << " channel " << c;
    }
}

class PillowReads : public imagingtest::FormatFiles {};

TEST_F(PillowReads, TheFilesOurWritersWrite) {
    {
        SCOPED_TRACE("TIFF");
        ExpectPillowReadsItsFile<TTIFFImage>((dir / "ours.tif").string());
    }
    {
        SCOPED_TRACE("ICO");
        ExpectPillowReadsItsFile<TIconImage>((dir / "ours.ico").string());
    }
    {
        SCOPED_TRACE("PNM");
        ExpectPillowReadsItsFile<TPNMImage>((dir / "ours.ppm").string());
    }
}

} // namespace
