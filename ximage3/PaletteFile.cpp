#include "ximage3/PaletteFile.h"

namespace ximage3 {

void ReadPaletteBytes(std::istream& stream, std::uint8_t (&data)[PaletteFileSize]) {
    // Every attempt is made; a read past the end (or on a stream that never opened)
    // stores nothing.
    for (std::size_t i = 0; i < PaletteFileSize; ++i) {
        char byte;
        if (stream.get(byte)) data[i] = static_cast<std::uint8_t>(byte);
    }
}

} // namespace ximage3
