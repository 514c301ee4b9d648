// Raw palette files: 256 records of red, green, blue and one unused byte, no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

namespace ximage3 {

constexpr std::size_t PaletteFileSize = 1024;

// Reads up to 1024 bytes, one unformatted byte at a time, into data[0 ..]: a short stream
// supplies only its own length and leaves the rest of data as it was; bytes after the
// 1024th are never read. Nothing is reported; the stream's state is not inspected.
void ReadPaletteBytes(std::istream& stream, std::uint8_t (&data)[PaletteFileSize]);

} // namespace ximage3
