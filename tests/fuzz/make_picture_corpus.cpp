// Writes the seed corpora of the PNG, GIF, PNM, ICO and TIFF fuzz targets, each into the folder
// named after its format: small files of every colour type and bit depth, interlaced ones, each
// ancillary chunk the PNG reader knows and pixels split over several IDAT chunks, palette pictures
// written by our own writers, a GIF frame on a larger screen with a transparent index, an
// animation's two frames, PNM files of each kind, and icons of each depth.
//   make_picture_corpus DIR          writes the files into DIR/<format>/
//   make_picture_corpus --check DIR  fails unless the folders hold exactly these bytes
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/IcoCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/PnmCodec.h"
#include "platform/imaging/TiffCodec.h"
#include "tests/fuzz/CorpusFiles.h"
#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/IcoBuilder.h"
#include "tests/imaging/PngBuilder.h"
#include "tests/imaging/TiffBuilder.h"

#include <algorithm>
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
    // The i / 7 term shifts the pattern after each seven samples, so that it does not simply
    // repeat every 2^bits samples. With one bit, samples 0 to 6 are 0 1 0 1 0 1 0, and sample 7 is
    // (259 + 1) % 2 = 0 where plain alternation would give 1. The modulo keeps each sample below
    // 2^bits, which callers with a short colour table or a stated maximum rely on.
    for (int i = 0; i < count; ++i) samples.push_back((i * 37 + i / 7) % (1 << bits));
    return samples;
}

// Takes 1 to 256 entries: zero would divide by zero in the pixel loop, and a one-byte index cannot
// address more than 256.
imaging::DecodedImage PalettePicture(int entries) {
    imaging::DecodedImage image{.width = 9, .height = 7, .layout = imaging::Layout::Indexed8};
    // The third component is i itself, so no two entries are alike even where i * 5 wraps: entry
    // 52 gives 260 - 256 = 4.
    for (int i = 0; i < entries; ++i)
        image.palette.push_back({std::uint8_t(i * 5), std::uint8_t(255 - i), std::uint8_t(i), 255});
    // 63 is 9 * 7. Steps of 3 reach every entry of the palettes of 2, 5 and 16; with 256 entries
    // the indexes end at 62 * 3 = 186.
    for (int i = 0; i < 63; ++i) image.pixels.push_back(std::uint8_t((i * 3) % entries));
    return image;
}

// Writes each value high byte first, the order PNG uses: 31270, or 0x7A26, becomes 0x7A 0x26.
// Values must lie in 0 to 65535, as higher bits are dropped.
Bytes Big16s(std::initializer_list<int> values) {
    Bytes out;
    for (const int v : values) out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    return out;
}

// Copies by the string's length, so zero bytes inside it survive. Callers with such text pass an
// explicit length to std::string, since a bare literal would end at its first zero.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Deflated(const Bytes& data) {
    // compressBound gives the worst-case size, compress2 replaces it with the length really
    // written, and the resize cuts off the unused tail, which would otherwise follow the zlib
    // stream into the chunk. The level shapes the bytes, so changing it can make --check report
    // stale seeds.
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
    // PNG stores gamma times 100000 in four bytes: 0x0000B18F is 45455, or 0.45455.
    const Bytes gama = Chunk("gAMA", {0, 0, 0xB1, 0x8F});
    // The chunk holds eight 32-bit numbers, each the coordinate times 100000. Every value here
    // fits in 16 bits, so each is written as a pair whose high half is 0: {0, 31270} is 0.3127.
    const Bytes chrm = Chunk("cHRM", Join({Big16s({0, 31270, 0, 32900, 0, 64000, 0, 33000}),
                                           Big16s({0, 30000, 0, 60000, 0, 15000, 0, 6000})}));
    // 0x0B13 is 2835 pixels per unit on both axes, and the last byte, 1, makes the unit a metre.
    const Bytes phys = Chunk("pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
    // Year in two bytes, then month, day, hour, minute and second. The time is a constant because
    // a clock reading would change the file on each run and --check would fail.
    const Bytes time = Chunk("tIME", {0x07, 0xE8, 5, 6, 7, 8, 9});
    // Keyword, one zero byte, text: the length 21 is 5 + 1 + 15 and must follow any change to the
    // literal.
    const Bytes text = Chunk("tEXt", Text(std::string("Title\0A small picture", 21)));
    // The first zero ends the keyword and the second is the compression method; the zlib stream
    // follows directly.
    const Bytes ztxt = Chunk(
        "zTXt", Join({Text(std::string("Comment\0\0", 9)), Deflated(Text("compressed words"))}));
    // After the keyword's zero come the compression flag and method, both 0 here, then the
    // language tag, the translated keyword and the plain text, the first two each ended by a zero.
    const Bytes itxt = Chunk("iTXt", Text(std::string("Author\0\0\0en\0Autor\0Jemand", 24)));
    // Flag 1 instead of 0 marks the text as a zlib stream. The tag and translated keyword before
    // it stay uncompressed.
    const Bytes itxtDeflated = Chunk("iTXt", Join({Text(std::string("Note\0\1\0de\0Notiz\0", 16)),
                                                   Deflated(Text("zusammengepresst"))}));
    // The smallest TIFF structure: big-endian mark, 42, the offset 8 of the first directory, and a
    // directory of zero entries.
    const Bytes exif = Chunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0});
    // Two signed 32-bit offsets and a unit: 5, then 0xFFFFFFFB, which is -5, in pixels. The
    // negative one exercises the sign.
    const Bytes offs = Chunk("oFFs", {0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFB, 0});
    // Name, zero, sample depth 8, then entries of six bytes: four colour samples and a 16-bit
    // frequency. The frequencies 4 and 1 descend, as PNG asks.
    const Bytes splt = Chunk("sPLT", Join({Text(std::string("few\0\x08", 5)),
                                           Bytes{10, 20, 30, 255, 0, 4, 40, 50, 60, 128, 0, 1}}));
    // Bytes(132, 7) needs its parentheses: it is 132 bytes of value 7, while braces would make a
    // two-byte list.
    const Bytes iccp =
        Chunk("iCCP", Join({Text(std::string("profile\0\0", 9)), Deflated(Bytes(132, 7))}));
    // The case of the letters carries meaning in PNG: lower-case p marks the chunk as ancillary
    // and lower-case r as private, so a reader that does not know it may skip it.
    const Bytes privateChunk = Chunk("prVt", {1, 2, 3});

    // Takes the parts by value, fills in samples that fit their size, colour type and depth, and
    // stores the built file. Callers therefore leave the samples out, and a repeated name would
    // replace the earlier seed.
    const auto add = [&files](const char* name, imagingtest::PngParts p) {
        p.samples = Pattern(p.width, p.height, imagingtest::ChannelsOf(p.colorType), p.bitDepth);
        files[name] = imagingtest::Build(p);
    };
    // Colour information must come before the palette and the pixels, while text and unknown
    // chunks may also follow the pixels. sBIT and bKGD have one value per colour channel here, so
    // three each.
    add("ancillary_rgb_split_idat.png",
        {.width = 13,
         .height = 11,
         .bitDepth = 8,
         .colorType = 2,
         .beforePalette = {gama, chrm, Chunk("sRGB", {0}), Chunk("sBIT", {5, 6, 5})},
         .beforeData = {Chunk("bKGD", Big16s({10, 20, 30})), phys, splt, offs, time, text, exif},
         .afterData = {ztxt, itxt, itxtDeflated, privateChunk},
         .idatBytes = 16});
    // The embedded profile goes into this picture because PNG advises against iCCP beside the sRGB
    // chunk used above. A grey picture takes one sBIT and one bKGD value; the background 9 fits
    // the 4-bit range of 0 to 15.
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
    // PNG wants exactly one 16-bit histogram value per palette entry, so both are filled in the
    // same loop: 768 palette bytes and 512 histogram bytes, with counts cycling through 0, 1 and
    // 2.
    for (int i = 0; i < 256; ++i) {
        palette.plte.insert(palette.plte.end(), {std::uint8_t(i), std::uint8_t(255 - i), 7});
        hist.insert(hist.end(), {0, std::uint8_t(i % 3)});
    }
    // Alpha for the first three entries only; PNG treats the others as opaque. The background for
    // this colour type is a one-byte palette index.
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
    // These are the 15 pairs of colour type and bit depth that PNG allows. With and without
    // interlacing they give 30 files.
    const struct {
        int colorType;
        std::vector<int> depths;
    } kinds[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto& kind : kinds) {
        for (int bits : kind.depths) {
            for (bool interlaced : {false, true}) {
                // At 13 x 11 each of the seven interlace passes has pixels, and at 1, 2 and 4 bits
                // the rows end inside a byte.
                imagingtest::PngParts p{.width = 13,
                                        .height = 11,
                                        .bitDepth = bits,
                                        .colorType = kind.colorType,
                                        .interlaced = interlaced};
                p.samples = Pattern(p.width, p.height, imagingtest::ChannelsOf(p.colorType), bits);
                if (kind.colorType == 3) {
                    // One entry for each value the depth can express, so no sample points past the
                    // palette. Two alpha values are the most that the 1-bit palette, with its two
                    // entries, can take.
                    for (int i = 0; i < (1 << bits); ++i)
                        p.plte.insert(p.plte.end(), {std::uint8_t(i), std::uint8_t(3 * i), 9});
                    p.trns = {0, 128};
                }
                // For these types tRNS names one colour instead of a list of alphas, with 16 bits
                // per channel even at depth 8: grey 5, and below it the colour 5, 6, 7. Types 4
                // and 6 have their own alpha and may not carry the chunk.
                if (kind.colorType == 0 && bits == 8) p.trns = {0, 5};
                if (kind.colorType == 2 && bits == 8) p.trns = {0, 5, 0, 6, 0, 7};
                files["type" + std::to_string(kind.colorType) + "_" + std::to_string(bits) +
                      (interlaced ? "_adam7" : "") + ".png"] = imagingtest::Build(p);
            }
        }
    }
    // 2, 16 and 256 entries exactly fill 1, 4 and 8-bit indexes; 5 leaves unused index values at
    // any packed depth.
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
    // The frame covers columns 1 to 4 and rows 2 to 3, inside the 6 x 5 screen but not filling it.
    // Index 3, the transparent one, occurs twice among the pixels.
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
    // Nine rows are the fewest for which the first interlace pass has two: rows 0 and 8, then 4,
    // then 2 and 6, then the odd ones. The one-bit pattern keeps every index within the two-colour
    // local map.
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
        // The index and the entry's alpha are set together so that both say the same. With 256
        // entries no pixel uses the transparent one, as the indexes end at 186.
        image.transparentIndex = entries - 1;
        image.palette.back().alpha = 0;
        files["written_" + std::to_string(entries) + ".gif"] = imaging::EncodeGif(image, {});
    }
    return files;
}

Files PnmFiles() {
    // Here width is bytes per sample, not the picture's. PNM stores samples high byte first and
    // uses two bytes once the maximum exceeds 255, so the argument must agree with the header.
    const auto bytes = [](std::string header, const std::vector<int>& samples, int width) {
        Bytes file(header.begin(), header.end());
        for (int s : samples) {
            if (width == 2) file.push_back(std::uint8_t(s >> 8));
            file.push_back(std::uint8_t(s));
        }
        return file;
    };
    // Plain PNM files hold decimal numbers parted by white space; a line break after every ninth
    // keeps the lines short.
    const auto text = [](std::string header, const std::vector<int>& samples) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            header += std::to_string(samples[i]) + (i % 9 == 8 ? "\n" : " ");
        return Bytes(header.begin(), header.end());
    };
    Files files;
    files["plain_bitmap.pbm"] = text("P1\n# 9 x 4\n9 4\n", Pattern(9, 4, 1, 1));
    // Nine-bit samples reach at most 511, below the stated maximum of 1000, which is not of the
    // form 2^n - 1.
    files["plain_grey.pgm"] = text("P2\n9 4\n1000\n", Pattern(9, 4, 1, 9));
    files["plain_colour.ppm"] = text("P3\n9 4\n15\n", Pattern(9, 4, 3, 4));
    // A raw bitmap packs eight pixels to a byte, so a row of 13 takes 2 bytes with 3 bits unused.
    // The pattern supplies these 2 x 5 bytes directly, not pixels.
    files["bitmap.pbm"] = bytes("P4\n13 5\n", Pattern(2, 5, 1, 8), 1);
    files["grey_16.pgm"] = bytes("P5\n9 4\n65535\n", Pattern(9, 4, 1, 16), 2);
    files["colour_16.ppm"] = bytes("P6 9 4 4095\n", Pattern(9, 4, 3, 12), 2);
    // The writer is given only a picture and default options, not the file name, so the palette is
    // what sets this seed apart from the coloured one below.
    imaging::DecodedImage grey = PalettePicture(256);
    grey.palette = imaging::Greys();
    files["written_grey.pgm"] = imaging::EncodePnm(grey, {});
    files["written_colour.ppm"] = imaging::EncodePnm(PalettePicture(16), {});
    return files;
}

Files IcoFiles() {
    using imagingtest::BitmapEntry;
    std::vector<imaging::PaletteEntry> table;
    for (int i = 0; i < 16; ++i)
        table.push_back({std::uint8_t(i * 16), std::uint8_t(255 - i), std::uint8_t(i), 255});
    // Direct colours take a top byte of 0x00, 0x40 or 0x80 from i % 3: value 4 is 0x40040C1C. The
    // other term stays below 0x01000000 for the at most 45 values used. Indexes stay below 16 even
    // at 8 bits, because the table has 16 entries.
    const auto values = [](int count, int bits) {
        std::vector<std::uint32_t> v;
        for (int i = 0; i < count; ++i)
            v.push_back(bits >= 24
                            ? std::uint32_t(i) * 0x010307u + std::uint32_t(i % 3) * 0x40000000u
                            : std::uint32_t((i * 5 + i / 7) % (1 << std::min(bits, 4))));
        return v;
    };
    const std::vector<int> mask = Pattern(9, 5, 1, 1);
    Files files;
    for (int bits : {1, 4, 8, 24, 32}) {
        BitmapEntry e{
            .width = 9, .height = 5, .bits = bits, .pixels = values(45, bits), .mask = mask};
        // Tables of 2, 16 and 16 colours for 1, 4 and 8 bits; direct colours get none.
        if (bits <= 8) e.table.assign(table.begin(), table.begin() + (1 << std::min(bits, 4)));
        files["bitmap_" + std::to_string(bits) + ".ico"] = imagingtest::IconOf(e);
    }
    files["cursor_no_mask.cur"] =
        imagingtest::IconOf({.width = 3, .height = 3, .bits = 24, .pixels = values(9, 24)}, 2);
    files["written_png.ico"] = imaging::EncodeIco(PalettePicture(16), {});
    // One entry is a bitmap and the other a complete PNG file, both forms an icon may hold. The 9
    // x 7 stated for the second must match the size of PalettePicture.
    files["sizes.ico"] = imagingtest::Icon(
        {{1, 1, 8, imagingtest::BitmapData({.table = table, .pixels = {3}, .mask = {1}})},
         {9, 7, 8, imaging::EncodePng(PalettePicture(5), {})}});
    return files;
}

Files TiffFiles() {
    using imagingtest::TiffParts;
    const auto samples = [](const TiffParts& p) {
        std::vector<std::uint32_t> v;
        for (int i : Pattern(p.width, p.height, p.samples, p.bits)) v.push_back(std::uint32_t(i));
        return v;
    };
    // TIFF keeps all reds, then all greens, then all blues, in 16 bits. Multiplying by 257 spreads
    // 0 to 255 over 0 to 65535: the first run's entry 100 is 300 % 256 = 44, stored as 11308.
    std::vector<std::uint16_t> map;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) map.push_back(std::uint16_t((i * (c + 3)) % 256 * 257));
    const struct {
        const char* name;
        TiffParts parts;
    } kinds[] = {
        {"palette1", {.bits = 1, .photometric = PHOTOMETRIC_PALETTE}},
        {"palette4_lzw",
         {.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .compression = COMPRESSION_LZW}},
        {"palette8_tiles",
         {.photometric = PHOTOMETRIC_PALETTE,
          .compression = COMPRESSION_ADOBE_DEFLATE,
          .tileWidth = 16,
          .tileLength = 16}},
        {"grey1_white",
         {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_PACKBITS}},
        {"grey16", {.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE}},
        {"grey_alpha", {.samples = 2, .extra = EXTRASAMPLE_UNASSALPHA}},
        {"rgb16_lzw",
         {.bits = 16,
          .samples = 3,
          .photometric = PHOTOMETRIC_RGB,
          .compression = COMPRESSION_LZW}},
        {"rgba_associated",
         {.samples = 4, .photometric = PHOTOMETRIC_RGB, .extra = EXTRASAMPLE_ASSOCALPHA}},
        {"cmyk", {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}},
        {"rgb_jpeg",
         {.width = 16,
          .height = 16,
          .samples = 3,
          .photometric = PHOTOMETRIC_RGB,
          .compression = COMPRESSION_JPEG}},
        {"orientation6", {.orientation = ORIENTATION_RIGHTTOP}},
        {"through_libtiff",
         {.samples = 2, .orientation = ORIENTATION_BOTLEFT, .extra = EXTRASAMPLE_UNSPECIFIED}},
        {"two_pages", {.compression = COMPRESSION_LZW, .pages = 2}},
    };
    Files files;
    for (const auto& kind : kinds) {
        TiffParts p = kind.parts;
        // A size of 1 x 1 counts as not given and becomes 13 x 11; the JPEG kind keeps its own 16
        // x 16. With 8 rows per strip, 11 rows make strips of 8 and 3.
        if (p.width == 1 && p.height == 1) p.width = 13, p.height = 11;
        p.rowsPerStrip = 8;
        if (p.photometric == PHOTOMETRIC_PALETTE) {
            p.colourMap.clear();
            // Takes the first 2^bits entries of each of the three runs, since TIFF expects exactly
            // that many per channel: 6 values at 1 bit, 768 at 8. Depths above 8 would run past a
            // channel's 256.
            for (int c = 0; c < 3; ++c)
                p.colourMap.insert(p.colourMap.end(), map.begin() + c * 256,
                                   map.begin() + c * 256 + (1 << p.bits));
        }
        // Must follow the size change above, because the number of samples depends on the final
        // width and height.
        p.samples_ = samples(p);
        files[std::string(kind.name) + ".tif"] = imagingtest::BuildTiff(p);
    }
    files["written_16.tif"] = imaging::EncodeTiff(PalettePicture(16), {});
    files["written_256.tif"] = imaging::EncodeTiff(PalettePicture(256), {});
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        // 2 tells wrong usage apart from 1, which means stale seeds.
        return 2;
    }
    // Each format's seeds, its folder's name and its reader: a seed the reader refuses wastes
    // the fuzzer's time, so the reader throws for one here.
    const struct {
        const char* name;
        Files (*files)();
        imaging::DecodedImage (*decode)(std::span<const std::uint8_t>, const imaging::DecodeLimits&,
                                        const imaging::ProgressFn&);
    } formats[] = {{"png", PngFiles, imaging::DecodePng},
                   {"gif", GifFiles, imaging::DecodeGif},
                   {"pnm", PnmFiles, imaging::DecodePnm},
                   {"ico", IcoFiles, imaging::DecodeIco},
                   {"tiff", TiffFiles, imaging::DecodeTiff}};
    int stale = 0;
    for (const auto& format : formats) {
        const Files files = format.files();
        // Runs before the folder is touched. Nothing catches the exception, so a refused seed ends
        // the program with this format's files unwritten, while formats earlier in the table are
        // already done.
        for (const auto& [name, bytes] : files) (void)format.decode(bytes, {}, {});
        // DIR is the last argument in both forms of the command.
        const std::string dir = std::string(argv[argc - 1]) + "/" + format.name;
        if (!check) std::filesystem::create_directories(dir);
        // Adding up the results instead of stopping lets one --check run cover all five folders.
        stale += corpus::Put(dir, files, check);
    }
    return stale == 0 ? 0 : 1;
}
