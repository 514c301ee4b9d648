// Writes the seed corpora of the PNG and GIF fuzz targets, each into the folder named after its
// format: small files of every colour type and bit depth, interlaced ones, each ancillary chunk
// the reader knows and pixels split over several IDAT chunks, palette pictures written by our own
// writers, a GIF frame on a larger screen with a transparent index, and an animation's two frames.
//   make_picture_corpus DIR          writes DIR/png/ and DIR/gif/
//   make_picture_corpus --check DIR  fails unless they hold exactly these bytes
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/PngCodec.h"
#include "tests/fuzz/CorpusFiles.h"
#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/PngBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace ximage3;

namespace {

using corpus::Files;
using imagingtest::Bytes;

// Samples 0 .. 2^bits - 1 in a pattern over the picture, for every channel.
std::vector<int> Pattern(std::uint32_t width, std::uint32_t height, int channels, int bits) {
    std::vector<int> samples;
    const int count = int(width * height) * channels;
    for (int i = 0; i < count; ++i) samples.push_back((i * 37 + i / 7) % (1 << bits));
    return samples;
}

imaging::DecodedImage PalettePicture(int entries) {
    imaging::DecodedImage image{.width = 9, .height = 7, .layout = imaging::Layout::Indexed8};
    for (int i = 0; i < entries; ++i)
        image.palette.push_back({std::uint8_t(i * 5), std::uint8_t(255 - i), std::uint8_t(i), 255});
    for (int i = 0; i < 63; ++i) image.pixels.push_back(std::uint8_t((i * 3) % entries));
    return image;
}

Bytes Big16s(std::initializer_list<int> values) {
    Bytes out;
    for (const int v : values) out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Deflated(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
    out.resize(size);
    return out;
}

// Pictures with the ancillary chunks, each where it may stand and of the kind its colour type
// takes, so that the fuzzer starts inside every chunk's reader rather than having to find its
// name first.
void AddAncillarySeeds(Files& files) {
    using imagingtest::Chunk;
    const Bytes gama = Chunk("gAMA", {0, 0, 0xB1, 0x8F});
    const Bytes chrm = Chunk("cHRM", Join({Big16s({0, 31270, 0, 32900, 0, 64000, 0, 33000}),
                                           Big16s({0, 30000, 0, 60000, 0, 15000, 0, 6000})}));
    const Bytes phys = Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
    const Bytes time = Chunk("tIME", {0x07, 0xE8, 5, 6, 7, 8, 9});
    const Bytes text = Chunk("tEXt", Text(std::string("Title\0A small picture", 21)));
    const Bytes ztxt = Chunk(
        "zTXt", Join({Text(std::string("Comment\0\0", 9)), Deflated(Text("compressed words"))}));
    const Bytes itxt = Chunk("iTXt", Text(std::string("Author\0\0\0en\0Autor\0Jemand", 26)));
    const Bytes itxtDeflated = Chunk("iTXt", Join({Text(std::string("Note\0\1\0de\0Notiz\0", 18)),
                                                   Deflated(Text("zusammengepresst"))}));
    const Bytes exif = Chunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0});
    const Bytes offs = Chunk("oFFs", {0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFB, 0});
    const Bytes splt = Chunk("sPLT", Join({Text(std::string("few\0\x08", 5)),
                                           Bytes{10, 20, 30, 255, 0, 4, 40, 50, 60, 128, 0, 1}}));
    const Bytes iccp =
        Chunk("iCCP", Join({Text(std::string("profile\0\0", 9)), Deflated(Bytes(132, 7))}));
    const Bytes privateChunk = Chunk("prVt", {1, 2, 3});

    const auto add = [&files](const char* name, imagingtest::PngParts p) {
        p.samples = Pattern(p.width, p.height, imagingtest::ChannelsOf(p.colorType), p.bitDepth);
        files[name] = imagingtest::Build(p);
    };
    add("ancillary_rgb_split_idat.png",
        {.width = 13,
         .height = 11,
         .bitDepth = 8,
         .colorType = 2,
         .beforePalette = {gama, chrm, Chunk("sRGB", {0}), Chunk("sBIT", {5, 6, 5})},
         .beforeData = {Chunk("bKGD", Big16s({10, 20, 30})), phys, splt, offs, time, text, exif},
         .afterData = {ztxt, itxt, itxtDeflated, privateChunk},
         .idatBytes = 16});
    add("ancillary_grey4_iccp_adam7.png", {.width = 13,
                                           .height = 11,
                                           .bitDepth = 4,
                                           .colorType = 0,
                                           .interlaced = true,
                                           .beforePalette = {iccp, Chunk("sBIT", {3})},
                                           .beforeData = {Chunk("bKGD", Big16s({9})), text}});
    imagingtest::PngParts palette{.width = 13,
                                  .height = 11,
                                  .bitDepth = 8,
                                  .colorType = 3,
                                  .beforePalette = {gama, Chunk("sBIT", {4, 4, 4})},
                                  .afterData = {time, ztxt}};
    Bytes hist;
    for (int i = 0; i < 256; ++i) {
        palette.plte.insert(palette.plte.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
        hist.insert(hist.end(), {0, std::uint8_t(i % 3)});
    }
    palette.trns = {0, 100, 200};
    palette.beforeData = {Chunk("bKGD", {3}), Chunk("hIST", hist), phys};
    add("ancillary_palette.png", palette);
    add("ancillary_grey_alpha16.png", {.width = 13,
                                       .height = 11,
                                       .bitDepth = 16,
                                       .colorType = 4,
                                       .beforePalette = {Chunk("sBIT", {12, 9})},
                                       .beforeData = {Chunk("bKGD", Big16s({300})), phys}});
    add("ancillary_rgba.png", {.width = 13,
                               .height = 11,
                               .bitDepth = 8,
                               .colorType = 6,
                               .beforePalette = {Chunk("sBIT", {8, 7, 6, 5}), chrm},
                               .beforeData = {Chunk("bKGD", Big16s({1, 2, 3})), itxt},
                               .idatBytes = 40});
}

Files PngFiles() {
    Files files;
    const struct {
        int colorType;
        std::vector<int> depths;
    } kinds[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto& kind : kinds) {
        for (int bits : kind.depths) {
            for (bool interlaced : {false, true}) {
                imagingtest::PngParts p{.width = 13,
                                        .height = 11,
                                        .bitDepth = bits,
                                        .colorType = kind.colorType,
                                        .interlaced = interlaced};
                p.samples = Pattern(p.width, p.height, imagingtest::ChannelsOf(p.colorType), bits);
                if (kind.colorType == 3) {
                    for (int i = 0; i < (1 << bits); ++i)
                        p.plte.insert(p.plte.end(), {std::uint8_t(i), std::uint8_t(3 * i), 9});
                    p.trns = {0, 128};
                }
                if (kind.colorType == 0 && bits == 8) p.trns = {0, 5};
                if (kind.colorType == 2 && bits == 8) p.trns = {0, 5, 0, 6, 0, 7};
                files["type" + std::to_string(kind.colorType) + "_" + std::to_string(bits) +
                      (interlaced ? "_adam7" : "") + ".png"] = imagingtest::Build(p);
            }
        }
    }
    for (int entries : {2, 5, 16, 256})
        files["written_" + std::to_string(entries) + ".png"] =
            imaging::EncodePng(PalettePicture(entries), {});
    AddAncillarySeeds(files);
    return files;
}

Files GifFiles() {
    using imagingtest::GifParts;
    const std::vector<int> four = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const std::vector<int> two = {7, 7, 7, 200, 200, 200};
    Files files;
    files["offset_transparent.gif"] =
        imagingtest::BuildGif({6,
                               5,
                               1,
                               four,
                               {{.left = 1,
                                 .top = 2,
                                 .width = 4,
                                 .height = 2,
                                 .transparent = 3,
                                 .pixels = {0, 1, 2, 3, 3, 2, 1, 0}}}});
    files["interlaced_local_map.gif"] = imagingtest::BuildGif({3,
                                                               9,
                                                               0,
                                                               four,
                                                               {{.width = 3,
                                                                 .height = 9,
                                                                 .interlaced = true,
                                                                 .localMap = two,
                                                                 .pixels = Pattern(3, 9, 1, 1)}}});
    files["two_frames.gif"] =
        imagingtest::BuildGif({2,
                               2,
                               0,
                               four,
                               {{.width = 2, .height = 2, .pixels = {0, 1, 2, 3}},
                                {.width = 1, .height = 1, .localMap = two, .pixels = {1}}}});
    for (int entries : {2, 5, 16, 256}) {
        imaging::DecodedImage image = PalettePicture(entries);
        image.transparentIndex = entries - 1;
        image.palette.back().alpha = 0;
        files["written_" + std::to_string(entries) + ".gif"] = imaging::EncodeGif(image, {});
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        return 2;
    }
    // Each format's seeds, its folder's name and its reader: a seed the reader refuses wastes
    // the fuzzer's time, so the reader throws for one here.
    const struct {
        const char* name;
        Files (*files)();
        imaging::DecodedImage (*decode)(std::span<const std::uint8_t>, const imaging::DecodeLimits&,
                                        const imaging::ProgressFn&);
    } formats[] = {{"png", PngFiles, imaging::DecodePng}, {"gif", GifFiles, imaging::DecodeGif}};
    int stale = 0;
    for (const auto& format : formats) {
        const Files files = format.files();
        for (const auto& [name, bytes] : files) (void)format.decode(bytes, {}, {});
        const std::string dir = std::string(argv[argc - 1]) + "/" + format.name;
        if (!check) std::filesystem::create_directories(dir);
        stale += corpus::Put(dir, files, check);
    }
    return stale == 0 ? 0 : 1;
}
