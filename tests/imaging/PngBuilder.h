// PNG files put together by hand (chunks, zlib, CRCs), so that every colour type, bit depth,
// interlacing and fault can be made exactly: for the tests and the fuzzer's seeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>
#include <zlib.h>

namespace imagingtest {

using Bytes = std::vector<std::uint8_t>;

inline void PutBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A PNG file's parts: IHDR's fields, the samples of each row as the file holds them (packed,
// big-endian at 16 bits), PLTE and tRNS when not empty, ancillary chunks. Build() filters nothing
// (filter 0), interlaces when asked, and writes IHDR, PLTE, tRNS, IDAT, IEND with the ancillary
// chunks where they are asked for.
struct PngParts {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int bitDepth = 8;
    int colorType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    // One sample a value, row after row, channel after channel; Build packs them.
    std::vector<int> samples;
    Bytes plte;
    Bytes trns;
    // Whole chunks (Chunk()) put in after IHDR, after PLTE and tRNS, and after the pixels.
    std::vector<Bytes> beforePalette, beforeData, afterData;
    // The compressed pixels split over IDAT chunks of at most this many bytes (0: one chunk).
    std::size_t idatBytes = 0;
};

inline int ChannelsOf(int colorType) {
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

// Samples (x0 + k * dx, row) of one row packed as the file holds them, after a filter byte 0.
inline void PackRow(const PngParts& p, std::uint32_t y, std::uint32_t x0, std::uint32_t dx,
                    Bytes& out) {
    out.push_back(0);
    const int channels = ChannelsOf(p.colorType);
    int bitsUsed = 0;
    std::uint8_t acc = 0;
    for (std::uint32_t x = x0; x < p.width; x += dx) {
        for (int c = 0; c < channels; ++c) {
            const int v = p.samples[(std::size_t(y) * p.width + x) * channels + std::size_t(c)];
            if (p.bitDepth == 16) {
                out.push_back(std::uint8_t(v >> 8));
                out.push_back(std::uint8_t(v));
            } else if (p.bitDepth == 8) {
                out.push_back(std::uint8_t(v));
            } else {
                acc = std::uint8_t(acc | (v << (8 - p.bitDepth - bitsUsed)));
                bitsUsed += p.bitDepth;
                if (bitsUsed == 8) out.push_back(acc), acc = 0, bitsUsed = 0;
            }
        }
    }
    if (bitsUsed) out.push_back(acc);
}

inline Bytes Chunk(const char* type, const Bytes& data) {
    Bytes out;
    PutBig32(out, std::uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
    return out;
}

inline Bytes Ihdr(const PngParts& p) {
    Bytes ihdr;
    PutBig32(ihdr, p.width);
    PutBig32(ihdr, p.height);
    ihdr.insert(ihdr.end(), {std::uint8_t(p.bitDepth), std::uint8_t(p.colorType), 0, 0,
                             std::uint8_t(p.interlaced ? 1 : 0)});
    return ihdr;
}

inline Bytes Build(const PngParts& p) {
    Bytes raw;
    if (!p.interlaced) {
        for (std::uint32_t y = 0; y < p.height; ++y) PackRow(p, y, 0, 1, raw);
    } else {
        const std::uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
        const std::uint32_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            if (p.width <= x0[pass]) continue;
            for (std::uint32_t y = y0[pass]; y < p.height; y += dy[pass])
                PackRow(p, y, x0[pass], dx[pass], raw);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes idat(size);
    compress2(idat.data(), &size, raw.data(), uLong(raw.size()), 9);
    idat.resize(size);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto add = [&file](const Bytes& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
    add(Chunk("IHDR", Ihdr(p)));
    for (const Bytes& chunk : p.beforePalette) add(chunk);
    if (!p.plte.empty()) add(Chunk("PLTE", p.plte));
    if (!p.trns.empty()) add(Chunk("tRNS", p.trns));
    for (const Bytes& chunk : p.beforeData) add(chunk);
    const std::size_t step = p.idatBytes ? p.idatBytes : idat.size();
    for (std::size_t at = 0; at < idat.size(); at += step)
        add(Chunk("IDAT", Bytes(idat.begin() + std::ptrdiff_t(at),
                                idat.begin() + std::ptrdiff_t(std::min(idat.size(), at + step)))));
    for (const Bytes& chunk : p.afterData) add(chunk);
    add(Chunk("IEND", {}));
    return file;
}

} // namespace imagingtest
