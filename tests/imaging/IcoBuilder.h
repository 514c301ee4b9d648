// Icons and cursors made by hand for the tests and the fuzzer's seeds: bitmap entries of any
// depth with or without their mask, and a directory over any entries (PNG ones too).
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <vector>

namespace imagingtest {

using ximage3::imaging::PaletteEntry;
using IconBytes = std::vector<std::uint8_t>;

inline void Put16(IconBytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(IconBytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A bitmap entry: its pixels top row first (indexes, or 0xRRGGBB / 0xAARRGGBB), and its mask
// (1 transparent) unless `mask` is empty.
struct BitmapEntry {
    int width = 1, height = 1, bits = 8;
    std::vector<PaletteEntry> table;
    std::vector<std::uint32_t> pixels;
    std::vector<int> mask;
    std::uint32_t compression = 0;
};

inline IconBytes PackRows(int width, int height, int bits,
                          const std::vector<std::uint32_t>& values) {
    IconBytes out;
    const std::size_t rowIconBytes = std::size_t((width * bits + 31) / 32 * 4);
    for (int top = height - 1; top >= 0; --top) {
        IconBytes row(rowIconBytes, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[std::size_t(top * width + x)];
            if (bits >= 16) {
                for (int c = 0; c < bits / 8; ++c)
                    row[std::size_t(x * bits / 8 + c)] = std::uint8_t(v >> (8 * c));
            } else {
                const int bit = x * bits;
                row[std::size_t(bit / 8)] |= std::uint8_t(v << (8 - bits - bit % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

inline IconBytes BitmapData(const BitmapEntry& e) {
    IconBytes out;
    Put32(out, 40);
    Put32(out, std::uint32_t(e.width));
    Put32(out, std::uint32_t(e.height * 2));
    Put16(out, 1);
    Put16(out, std::uint32_t(e.bits));
    Put32(out, e.compression);
    for (int i = 0; i < 3; ++i) Put32(out, 0);
    Put32(out, std::uint32_t(e.table.size()));
    Put32(out, 0);
    for (const PaletteEntry& c : e.table) out.insert(out.end(), {c.blue, c.green, c.red, 0});
    const IconBytes colours = PackRows(e.width, e.height, e.bits, e.pixels);
    out.insert(out.end(), colours.begin(), colours.end());
    if (!e.mask.empty()) {
        const IconBytes mask = PackRows(e.width, e.height, 1,
                                        std::vector<std::uint32_t>(e.mask.begin(), e.mask.end()));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

// A directory entry: the sizes and bits it claims, and its data.
struct DirEntry {
    int width, height, bits;
    IconBytes data;
};

inline IconBytes Icon(const std::vector<DirEntry>& entries, int type = 1) {
    IconBytes out;
    Put16(out, 0);
    Put16(out, std::uint32_t(type));
    Put16(out, std::uint32_t(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const DirEntry& e : entries) {
        out.push_back(std::uint8_t(e.width & 0xFF));
        out.push_back(std::uint8_t(e.height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, type == 1 ? 1 : 3); // planes, or a cursor's hot spot
        Put16(out, type == 1 ? std::uint32_t(e.bits) : 4);
        Put32(out, std::uint32_t(e.data.size()));
        Put32(out, offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const DirEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

inline IconBytes IconOf(const BitmapEntry& e, int type = 1) {
    return Icon({{e.width, e.height, e.bits, BitmapData(e)}}, type);
}

} // namespace imagingtest
