// GIF files written by giflib's own writer from a description: screen, colour maps, frames at
// their offsets, interlaced or not, with a transparent index: for the tests and the fuzzer's
// seeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <gif_lib.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace imagingtest {

using Bytes = std::vector<std::uint8_t>;

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    std::vector<int> localMap; // r, g, b a colour; empty for none
    int transparent = -1;
    std::vector<int> pixels; // row after row, top row first
};

struct GifParts {
    int width = 1, height = 1;
    int background = 0;
    std::vector<int> globalMap; // r, g, b a colour, a power of two of them; empty for none
    std::vector<GifFrame> frames;
};

inline void Require(int status) {
    if (status != GIF_OK) throw std::runtime_error("giflib could not write the file");
}

struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using Map = std::unique_ptr<ColorMapObject, MapFree>;

inline Map MapOf(const std::vector<int>& rgb) {
    if (rgb.empty()) return nullptr;
    std::vector<GifColorType> colors;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        colors.push_back({GifByteType(rgb[i]), GifByteType(rgb[i + 1]), GifByteType(rgb[i + 2])});
    return Map(GifMakeMapObject(int(colors.size()), colors.data()));
}

inline int Append(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A file written by giflib's own writer. Interlaced frames are given to it in the file's row
// order, which the writer leaves to its caller.
inline Bytes BuildGif(const GifParts& parts) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    EGifSetGifVersion(gif, true);
    Map global = MapOf(parts.globalMap);
    Require(EGifPutScreenDesc(gif, parts.width, parts.height, 8, parts.background, global.get()));
    for (const GifFrame& f : parts.frames) {
        if (f.transparent >= 0) {
            const GifByteType control[4] = {1, 0, 0, GifByteType(f.transparent)};
            Require(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control));
        }
        Map local = MapOf(f.localMap);
        Require(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local.get()));
        std::vector<int> rows;
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < (f.interlaced ? 4 : 1); ++pass)
            for (int y = f.interlaced ? starts[pass] : 0; y < f.height;
                 y += f.interlaced ? steps[pass] : 1)
                rows.push_back(y);
        for (int y : rows) {
            std::vector<GifPixelType> line(f.pixels.begin() + y * f.width,
                                           f.pixels.begin() + (y + 1) * f.width);
            Require(EGifPutLine(gif, line.data(), f.width));
        }
    }
    Require(EGifCloseFile(gif, &error));
    return out;
}

// A one-frame GIF of width x height over a four-colour screen map whose LZW data is `codes` as
// given, each written at the width a reader expects at that point: data giflib's writer never
// makes (codes the table does not hold yet, a first code that is no colour).
inline Bytes GifWithCodes(int width, int height, const std::vector<int>& codes) {
    constexpr int kMinCodeSize = 2;
    const int clear = 1 << kMinCodeSize;
    Bytes out = {'G',
                 'I',
                 'F',
                 '8',
                 '9',
                 'a',
                 GifByteType(width),
                 GifByteType(width >> 8),
                 GifByteType(height),
                 GifByteType(height >> 8),
                 0x81,
                 0,
                 0};
    for (int i = 0; i < 4; ++i) out.insert(out.end(), {GifByteType(60 * i), 0, 0});
    out.insert(out.end(), {',', 0, 0, 0, 0, GifByteType(width), GifByteType(width >> 8),
                           GifByteType(height), GifByteType(height >> 8), 0, kMinCodeSize});
    Bytes packed;
    std::uint32_t acc = 0;
    int held = 0, running = clear + 2, bits = kMinCodeSize + 1;
    for (const int code : codes) {
        acc |= std::uint32_t(code) << held;
        for (held += bits; held >= 8; held -= 8, acc >>= 8) packed.push_back(GifByteType(acc));
        // The width grows once the count of codes read passes what it holds, up to 12 bits.
        if (running < 4097 && ++running > (1 << bits) && bits < 12) ++bits;
        if (code == clear) running = clear + 2, bits = kMinCodeSize + 1;
    }
    if (held) packed.push_back(GifByteType(acc));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        out.push_back(GifByteType(n));
        out.insert(out.end(), packed.begin() + std::ptrdiff_t(at),
                   packed.begin() + std::ptrdiff_t(at + n));
    }
    out.insert(out.end(), {0, ';'});
    return out;
}

} // namespace imagingtest
