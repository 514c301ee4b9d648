// Writes the seed corpus of the BMP fuzz target: every good test file, and a few more shapes
// the fuzzer would take long to find (long RLE streams, a bigger palette picture).
//   make_bmp_corpus DIR          writes the files into DIR
//   make_bmp_corpus --check DIR  fails unless DIR holds exactly these bytes
#include "tests/bmp/GoodFiles.h"
#include "tests/fuzz/CorpusFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace ximage3;

namespace {

using bmptest::Build;
using bmptest::FileLayout;
using V = std::vector<std::uint8_t>;

std::map<std::string, V> Corpus() {
    std::map<std::string, V> files;
    for (const bmptest::GoodFile& g : bmptest::GoodFiles())
        files[g.name + ".bmp"] = Build(g.layout);

    // 16 × 16 at 8 bits: a gradient, as the demo's pictures are.
    FileLayout pal;
    pal.width = 16;
    pal.height = 16;
    pal.colors = bmptest::Table(256);
    for (int i = 0; i < 256; ++i) pal.data.push_back(static_cast<std::uint8_t>(i));
    files["bpp8_16x16.bmp"] = Build(pal);

    // The same as RLE8, each row a run and a literal and an end of line.
    FileLayout rle = pal;
    rle.compression = 1;
    rle.data.clear();
    for (int y = 0; y < 16; ++y) {
        rle.data.insert(rle.data.end(), {8, static_cast<std::uint8_t>(y), 0, 8});
        for (int x = 0; x < 8; ++x) rle.data.push_back(static_cast<std::uint8_t>(x + y));
        rle.data.insert(rle.data.end(), {0, 0});
    }
    rle.data.insert(rle.data.end(), {0, 1});
    files["rle8_16x16.bmp"] = Build(rle);

    // RLE4 with deltas over rows and columns.
    FileLayout rle4;
    rle4.width = 9;
    rle4.height = 7;
    rle4.bitsPerPixel = 4;
    rle4.compression = 2;
    rle4.colors = bmptest::Table(16);
    rle4.data = V{3, 0x12, 0, 2, 2, 3, 4, 0x34, 0, 0, 0, 5, 0x56, 0x78, 0x90, 0, 0, 1};
    files["rle4_deltas.bmp"] = Build(rle4);

    // A PNG and a JPEG file inside bitmap files (their first bytes: the reader passes them on).
    FileLayout png;
    png.width = 4;
    png.height = 3;
    png.bitsPerPixel = 0;
    png.compression = 5;
    png.data = V{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    files["png_embedded.bmp"] = Build(png);
    FileLayout jpeg = png;
    jpeg.compression = 4;
    jpeg.data = V{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    files["jpeg_embedded.bmp"] = Build(jpeg);

    // A seed the reader refuses wastes the fuzzer's time: this throws for one.
    for (const auto& [name, bytes] : files) (void)bmp::DecodeBmp(bytes);
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        return 2;
    }
    return corpus::Put(argv[argc - 1], Corpus(), check) == 0 ? 0 : 1;
}
