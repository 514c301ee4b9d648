// TIFF files made by libtiff's own writer for the tests and the fuzzer's seeds: any depth,
// samples, photometric, compression, strips or tiles, orientation and extra samples, from the
// samples given (top stored row first, each sample one value, packed as the depth says).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <tiffio.h>
#include <vector>

namespace imagingtest {

// Builds a TIFF file in memory from a plain description of its tags and samples. BuildTiff sets
// libtiff's tags page by page, has Packed turn the samples into stored bytes a row at a time, and
// hands these over as tiles or scanlines. libtiff reaches the growing byte vector through the
// callbacks in tiffbuilder, which share one Out as their handle. TiffParts is filled by designated
// initializers, so its fields must keep their order.
struct TiffParts {
    std::uint32_t width = 1, height = 1;
    // Packed handles 16 bits, 8 bits and depths that divide 8; below 8 a value must fit its depth,
    // or its upper bits spill into the neighbouring sample.
    int bits = 8, samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int compression = COMPRESSION_NONE;
    std::uint32_t rowsPerStrip = 0;              // 0: libtiff's default
    std::uint32_t tileWidth = 0, tileLength = 0; // tiled when set (multiples of 16)
    int orientation = 0;                         // 0: no tag
    int extra = -1;                              // the extra sample's kind, -1 for none
    std::vector<std::uint16_t> colourMap;        // red, then green, then blue: 3 << bits values
    // A shorter list makes Packed throw std::out_of_range.
    std::vector<std::uint32_t> samples_;         // width * height * samples values
    int pages = 1;                               // the same page written this many times
    int jpegQuality = 90;
};

namespace tiffbuilder {

struct Out {
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;
};
// Returns what is left from the position on: with 10 bytes and the position at 8, a read of 4
// gives 2, and one at or past the end gives 0.
inline tmsize_t Read(thandle_t h, void* to, tmsize_t n) {
    auto* o = static_cast<Out*>(h);
    const std::uint64_t k =
        o->at >= o->bytes.size()
            ? 0
            : std::min<std::uint64_t>(std::uint64_t(n), o->bytes.size() - o->at);
    std::memcpy(to, o->bytes.data() + o->at, k);
    o->at += k;
    return tmsize_t(k);
}
// Overwrites in place and grows the vector when the write ends past it, since libtiff goes back to
// patch offsets. A gap left by a seek past the end becomes zeros through resize.
inline tmsize_t Write(thandle_t h, void* from, tmsize_t n) {
    auto* o = static_cast<Out*>(h);
    if (o->at + std::uint64_t(n) > o->bytes.size()) o->bytes.resize(o->at + std::uint64_t(n));
    std::memcpy(o->bytes.data() + o->at, from, std::size_t(n));
    o->at += std::uint64_t(n);
    return n;
}
inline toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* o = static_cast<Out*>(h);
    o->at = (whence == SEEK_CUR ? o->at : whence == SEEK_END ? o->bytes.size() : 0) + off;
    return o->at;
}
// Nothing to release: BuildTiff owns the Out and still takes its bytes after TIFFClose.
inline int Close(thandle_t) {
    return 0;
}
inline toff_t Size(thandle_t h) {
    return static_cast<Out*>(h)->bytes.size();
}
// Returning 0 declines a memory mapping, so libtiff goes through Read instead.
inline int Map(thandle_t, void**, toff_t*) {
    return 0;
}
inline void Unmap(thandle_t, void*, toff_t) {}

// Row `top` of the samples packed as the file stores them, `width` pixels from `left`.
inline std::vector<std::uint8_t> Packed(const TiffParts& p, std::uint32_t top, std::uint32_t left,
                                        std::uint32_t width, std::size_t bytes) {
    // Zeros to start from, because small depths are merged in with OR and pixels beyond the
    // picture's right edge stay as padding.
    std::vector<std::uint8_t> row(bytes, 0);
    for (std::uint32_t x = left; x < left + width && x < p.width; ++x)
        for (int s = 0; s < p.samples; ++s) {
            const std::size_t i =
                (std::size_t(top) * p.width + x) * std::size_t(p.samples) + std::size_t(s);
            const std::uint32_t v = p.samples_.at(i);
            const std::size_t at = std::size_t(x - left) * std::size_t(p.samples) + std::size_t(s);
            if (p.bits == 16) {
                // In the host's byte order, as libtiff expects samples from its caller.
                const std::uint16_t w = std::uint16_t(v);
                std::memcpy(row.data() + 2 * at, &w, 2);
            } else if (p.bits == 8) {
                row[at] = std::uint8_t(v);
            } else {
                // Samples fill a byte from its high bits down: at 4 bits, sample 3 starts at bit
                // 12, so it goes to byte 1 shifted by 8 - 4 - 4 = 0, the low half.
                const std::size_t bit = at * std::size_t(p.bits);
                row[bit / 8] |= std::uint8_t(v << (8 - p.bits - int(bit % 8)));
            }
        }
    return row;
}

} // namespace tiffbuilder

inline std::vector<std::uint8_t> BuildTiff(const TiffParts& p) {
    tiffbuilder::Out out;
    TIFF* tif =
        TIFFClientOpen("built", "w", &out, tiffbuilder::Read, tiffbuilder::Write, tiffbuilder::Seek,
                       tiffbuilder::Close, tiffbuilder::Size, tiffbuilder::Map, tiffbuilder::Unmap);
    if (!tif) throw std::runtime_error("TIFFClientOpen");
    // The tags are set again for each page, because TIFFWriteDirectory ends one directory and
    // begins an empty one.
    for (int page = 0; page < p.pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(p.bits));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(p.samples));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(p.photometric));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(p.compression));
        // The quality tag belongs to the JPEG codec, so libtiff knows it only once that
        // compression is set.
        if (p.compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, p.jpegQuality);
        if (p.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(p.orientation));
        if (p.extra >= 0) {
            const std::uint16_t kind = std::uint16_t(p.extra);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), &kind);
        }
        if (!p.colourMap.empty()) {
            // libtiff reads 1 << bits entries per colour, so the depth must be set before the map.
            // For 1 bit n is 2 and green begins at map[2]; a short map is filled up with zeros.
            const std::size_t n = std::size_t(1) << p.bits;
            std::vector<std::uint16_t> map = p.colourMap;
            map.resize(3 * n);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        if (p.tileWidth) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileLength);
            const std::size_t tileRow = std::size_t(TIFFTileRowSize64(tif));
            for (std::uint32_t top = 0; top < p.height; top += p.tileLength)
                for (std::uint32_t left = 0; left < p.width; left += p.tileWidth) {
                    std::vector<std::uint8_t> tile;
                    // Edge tiles are stored at full size: 20 x 18 pixels in tiles of 16 take four,
                    // the last holding 4 x 2 pixels of the picture and zeros for the rest.
                    for (std::uint32_t r = 0; r < p.tileLength; ++r) {
                        const std::vector<std::uint8_t> row =
                            top + r < p.height
                                ? tiffbuilder::Packed(p, top + r, left, p.tileWidth, tileRow)
                                : std::vector<std::uint8_t>(tileRow, 0);
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    TIFFWriteTile(tif, tile.data(), left, top, 0, 0);
                }
        } else {
            // The default follows from the size of a row, so it is asked for after the depth and
            // samples are set.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                         p.rowsPerStrip ? p.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
            const std::size_t stored = std::size_t(TIFFScanlineSize64(tif));
            for (std::uint32_t top = 0; top < p.height; ++top) {
                std::vector<std::uint8_t> row = tiffbuilder::Packed(p, top, 0, p.width, stored);
                if (TIFFWriteScanline(tif, row.data(), top, 0) < 0)
                    throw std::runtime_error("TIFFWriteScanline");
            }
        }
        TIFFWriteDirectory(tif);
    }
    // Closing flushes what libtiff still holds, so the bytes are taken after it.
    TIFFClose(tif);
    return out.bytes;
}

} // namespace imagingtest
