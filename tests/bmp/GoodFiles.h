// Small valid files in every accepted format, with the pixels each must decode to. Shared by
// the decoder tests, the comparison with Qt's reader and the fuzz corpus generator.
#pragma once

#include "tests/bmp/BmpBuilder.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace bmptest {

struct GoodFile {
    std::string name; // a C identifier, used as test and corpus file name
    FileLayout layout;
    std::uint16_t bitsPerPixel; // decoded
    bool topDown;
    std::uint32_t masks[4]; // red, green, blue, alpha expected for 16/32 bits
    // The stored value of every pixel (index, or packed 16/24/32/64-bit value with the first
    // byte lowest), rows as displayed: the top row first.
    std::vector<std::vector<std::uint64_t>> top;
    // An RLE stream that skips pixels (deltas, early ends of line); every pixel it writes has
    // a non-zero index, every pixel it skips index 0.
    bool skipsPixels = false;
};

const std::vector<GoodFile>& GoodFiles();

// Test output names a case, not its bytes.
inline void PrintTo(const GoodFile& g, std::ostream* os) {
    *os << g.name;
}

// The value of pixel x in row `row` (0 = bottom) read straight from the decoded bytes.
std::uint64_t StoredValue(const bmp::BmpImage& image, std::int32_t x, std::int32_t row);

} // namespace bmptest
