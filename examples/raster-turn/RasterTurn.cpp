// A picture turned with the raster routines alone (raster/raster.h): no class library, no
// toolkit, nothing but pixel memory of the program's own reached through row tables. Entry i
// of a row table leads to pixel row i counted from the bottom, as a bottom-up bitmap is laid
// out; a pixel is one byte (here a grey level).
//
//   raster-turn [DEGREES [FILE.pgm]]   turns a 160 x 120 test picture counter-clockwise by
//                                      DEGREES (30 unless given) and writes it as a binary
//                                      graymap (turned.pgm unless given)
//
// Prints the path RotateBmp takes on this processor and a checksum of the turned pixels.
// The raster routines check nothing and raise nothing: what they are given must be right.
#include "raster/raster.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

constexpr int Rows = 120;
constexpr int Cols = 160; // a multiple of 4: FillBmp writes whole four-byte words
constexpr std::uint8_t Background = 40;

// One block of pixel memory, bottom row first, and its row table.
struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(Rows) * Cols);
    std::vector<std::uint8_t*> rows = std::vector<std::uint8_t*>(Rows);

    Picture() {
        for (int i = 0; i < Rows; ++i) rows[i] = &pixels[std::size_t(i) * Cols];
    }
};

// A grey ramp from left to right, a white frame and a black bar near the top: the turn is
// easy to follow by eye.
void DrawTestPicture(Picture& picture) {
    for (int row = 0; row < Rows; ++row)
        for (int col = 0; col < Cols; ++col) {
            const bool frame = row < 4 || row >= Rows - 4 || col < 4 || col >= Cols - 4;
            const bool bar = row >= Rows - 30 && row < Rows - 20 && col >= 20 && col < Cols - 20;
            picture.rows[row][col] = frame ? 255
                                     : bar ? 0
                                           : static_cast<std::uint8_t>(64 + col * 160 / Cols);
        }
}

// FNV-1a over the pixels, bottom row first.
std::uint32_t Checksum(const Picture& picture) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t pixel : picture.pixels) hash = (hash ^ pixel) * 16777619u;
    return hash;
}

// A binary graymap: top row first, so the row table is read backwards.
bool WritePgm(const Picture& picture, const std::string& fileName) {
    std::ofstream out(fileName, std::ios::binary);
    out << "P5\n" << Cols << ' ' << Rows << "\n255\n";
    for (int row = Rows - 1; row >= 0; --row)
        out.write(reinterpret_cast<const char*>(picture.rows[row]), Cols);
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    const double degrees = argc > 1 ? std::strtod(argv[1], nullptr) : 30.0;
    const std::string fileName = argc > 2 ? argv[2] : "turned.pgm";

    Picture source;
    Picture turned;
    DrawTestPicture(source);
    // Pixels whose source lies outside the picture keep what is there: the background.
    FillBmp(turned.rows.data(), Cols, Rows, Background);
    RotateBmp(source.rows.data(), turned.rows.data(), Rows, Cols,
              degrees * std::numbers::pi / 180.0);

    if (!WritePgm(turned, fileName)) {
        std::fprintf(stderr, "raster-turn: cannot write %s\n", fileName.c_str());
        return 1;
    }
    std::printf("turned %d x %d by %g degrees on the %s path into %s, checksum %08x\n", Cols, Rows,
                degrees, RotateBmpPathName(RotateBmpPathHere()), fileName.c_str(),
                Checksum(turned));
    return 0;
}
