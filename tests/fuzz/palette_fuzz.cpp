// Fuzz target: reading a palette file. The bytes delivered must be the input's first
// min(n, 1024) bytes, the rest of the array untouched, and nothing after byte 1024 read.
#include "ximage3/PaletteFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace ximage3;

namespace {

[[noreturn]] void Fail(const char* what, std::size_t size, std::size_t at) {
    std::fprintf(stderr, "%s: input of %zu bytes, index %zu\n", what, size, at);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    // Two fillings, so that a byte left alone is told from a byte written with the same value.
    for (std::uint8_t seed : {std::uint8_t(0x00), std::uint8_t(0xA5)}) {
        std::uint8_t data[PaletteFileSize];
        std::uint8_t before[PaletteFileSize];
        for (std::size_t i = 0; i < PaletteFileSize; ++i)
            before[i] = data[i] = static_cast<std::uint8_t>(seed ^ (i * 131 + size));

        std::istringstream stream(std::string(reinterpret_cast<const char*>(input), size),
                                  std::ios::in | std::ios::binary);
        ReadPaletteBytes(stream, data);

        const std::size_t read = size < PaletteFileSize ? size : PaletteFileSize;
        for (std::size_t i = 0; i < read; ++i)
            if (data[i] != input[i]) Fail("byte not delivered as in the file", size, i);
        for (std::size_t i = read; i < PaletteFileSize; ++i)
            if (data[i] != before[i]) Fail("byte past the file's end changed", size, i);
        // The byte after the 1024th is still there to be read.
        if (size > PaletteFileSize) {
            char next = 0;
            if (!stream.get(next) || static_cast<std::uint8_t>(next) != input[PaletteFileSize])
                Fail("read beyond 1024 bytes", size, PaletteFileSize);
        }
    }
    return 0;
}
