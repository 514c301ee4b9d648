/*
 * Builds a whole PNG in memory and writes it to disk in one go. WritePngFile puts a filter byte
 * before each row, Zlib wraps the result in uncompressed deflate blocks, and PutChunk frames each
 * part with its length and checksum. The chunk order is fixed: IHDR first, IEND last.
 */
#include "PngFile.h"

#include <array>
#include <fstream>

namespace {

// Works a byte at a time from a table built on first use. The inversion on entry and exit cancels
// out between calls, so passing an earlier result as crc continues that checksum.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                           std::uint8_t(v)});
}

// The type is four letters plus the terminating zero, which is not written. The checksum covers
// type and data but not the length, so start is taken after the length.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              const std::vector<std::uint8_t>& data) {
    PutBig32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks.
std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t pos = 0;
    // Runs at least once, so empty input still yields a final block. A block's length has 16 bits,
    // hence the limit: a 256 x 256 icon has 262400 raw bytes and takes five blocks, the last of
    // 260.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        z.insert(z.end(), {std::uint8_t(last), std::uint8_t(n), std::uint8_t(n >> 8),
                           std::uint8_t(~n), std::uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0; // Adler-32
    for (std::uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
    // The checksum is taken over the raw bytes and stored high byte first, unlike the block
    // lengths above, which go low byte first.
    PutBig32(z, b << 16 | a);
    return z;
}

} // namespace

bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgba) {
    // The signs are tested before the casts, since a negative size would turn into a huge one;
    // multiplying as size_t keeps the product out of int.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return false;
    std::vector<std::uint8_t> raw; // each row: filter type 0, then its pixels
    raw.reserve(std::size_t(height) * (std::size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rgba.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width) * 4);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(width) * 4);
    }
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, std::uint32_t(width));
    PutBig32(header, std::uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Zlib(raw));
    PutChunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}
