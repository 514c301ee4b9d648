// Builds BMP files byte by byte for the tests: every field can be set to any value, right or
// wrong, and the pixel data is given exactly as it is to be stored.
#pragma once

#include "platform/bmp/BmpImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace ximage3;

namespace bmptest {

// Little-endian byte writer.
struct Bytes {
    std::vector<std::uint8_t> v;

    Bytes& u8(std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        return *this;
    }
    Bytes& u16(std::uint32_t x) { return u8(x).u8(x >> 8); }
    Bytes& u32(std::uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    Bytes& i32(std::int32_t x) { return u32(static_cast<std::uint32_t>(x)); }
    Bytes& raw(const std::vector<std::uint8_t>& bytes) {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// Everything a file says, in the order the file says it.
struct FileLayout {
    std::string signature = "BM";
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 8;
    std::uint32_t compression = 0;
    std::optional<std::uint32_t> sizeImage; // default: the size of `data`
    std::uint32_t colorsUsed = 0;
    // Inside a header of 52 bytes or more (red, green, blue, alpha); after a 40-byte header
    // when given there.
    std::vector<std::uint32_t> masks;
    std::vector<bmp::Rgbq> colors;           // 4 bytes each, 3 for a 12-byte header
    std::vector<std::uint8_t> gap;           // bytes between the colour table and the pixel data
    std::vector<std::uint8_t> data;          // the pixel data as stored
    std::optional<std::uint32_t> dataOffset; // default: where the data starts
};

inline std::vector<std::uint8_t> Build(const FileLayout& s) {
    const bool core = s.headerSize == 12;
    Bytes info;
    if (core) {
        info.u32(12)
            .u16(static_cast<std::uint32_t>(s.width))
            .u16(static_cast<std::uint32_t>(s.height));
        info.u16(s.planes).u16(s.bitsPerPixel);
    } else {
        info.u32(s.headerSize).i32(s.width).i32(s.height).u16(s.planes).u16(s.bitsPerPixel);
        info.u32(s.compression)
            .u32(s.sizeImage.value_or(static_cast<std::uint32_t>(s.data.size())));
        info.u32(2835).u32(2835).u32(s.colorsUsed).u32(0);
        // A short OS/2 2.x header (16 to 36 bytes) holds only the leading fields.
        if (s.headerSize >= 16 && s.headerSize < 40) info.v.resize(s.headerSize);
        for (std::uint32_t m : s.masks) info.u32(m);
        // Pad a known header size; a nonsense size is written as a bare field.
        if (s.headerSize <= 124 && info.v.size() < s.headerSize)
            info.zeros(s.headerSize - info.v.size());
    }
    for (const bmp::Rgbq& c : s.colors) {
        info.u8(c.blue).u8(c.green).u8(c.red);
        if (!core) info.u8(c.reserved);
    }
    info.raw(s.gap);
    const std::uint32_t offset =
        s.dataOffset.value_or(static_cast<std::uint32_t>(14 + info.v.size()));
    Bytes file;
    for (char c : s.signature) file.u8(static_cast<std::uint8_t>(c));
    file.u32(static_cast<std::uint32_t>(14 + info.v.size() + s.data.size())).u32(0).u32(offset);
    file.raw(info.v).raw(s.data);
    return file.v;
}

// A colour table of n distinct colours.
inline std::vector<bmp::Rgbq> Table(std::size_t n) {
    std::vector<bmp::Rgbq> t;
    for (std::size_t i = 0; i < n; ++i) {
        t.push_back({static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(255 - i),
                     static_cast<std::uint8_t>(i * 13 + 5), 0});
    }
    return t;
}

} // namespace bmptest
