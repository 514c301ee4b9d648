/*
 * Reads the first page of a TIFF file into a DecodedImage, and writes a DecodedImage as a
 * deflate-compressed TIFF, both through libtiff working on memory. A Memory takes the place of the
 * file: the callbacks read, write and seek in it, and the error text it keeps ends up in the
 * exceptions. Decoding gathers the tags in a Page, settles layout and limits from them, and only
 * then sizes its buffers. Rows then go through RowConverter or, for kinds it does not take,
 * through libtiff's RGBA conversion. The Memory must outlive the TIFF handle, whose callbacks
 * point to it.
 */
#include "platform/imaging/TiffCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "platform/imaging/detail/RowProgress.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>

namespace ximage3 {

namespace imaging {

namespace {

using detail::RowProgress;

// Failures in reading are thrown as EInvalidGraphic from here; EncodeTiff throws
// EInvalidGraphicOperation instead.
[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

// The bytes libtiff reads or writes, in memory, and the last error it told.
struct Memory {
    std::span<const std::uint8_t> in;
    // Null while reading. The callbacks work on this vector when it is set and on the input span
    // otherwise; it belongs to the caller.
    std::vector<std::uint8_t>* out = nullptr;
    // One position shared by reads, writes and seeks, as a file has.
    std::uint64_t at = 0;
    std::string error;
};

// Serves the output too, since libtiff may read back what it has written.
tmsize_t ReadMemory(thandle_t handle, void* to, tmsize_t length) {
    auto* m = static_cast<Memory*>(handle);
    const std::uint64_t size = m->out ? m->out->size() : m->in.size();
    const std::uint8_t* data = m->out ? m->out->data() : m->in.data();
    // A position at or past the end gives 0 bytes, which also keeps the subtraction below from
    // wrapping.
    if (length < 0 || m->at >= size) return 0;
    // A request over the end is cut short: with 100 bytes held and the position at 90, asking for
    // 20 gives 10.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(length), size - m->at);
    std::memcpy(to, data + m->at, n);
    m->at += n;
    return tmsize_t(n);
}

tmsize_t WriteMemory(thandle_t handle, void* from, tmsize_t length) {
    auto* m = static_cast<Memory*>(handle);
    // Without an output vector the memory is read-only, and libtiff is told that the write failed.
    if (!m->out || length < 0) return -1;
    const std::uint64_t end = m->at + std::uint64_t(length);
    // Grows only when the write passes the end, so going back to patch an earlier offset
    // overwrites in place. A gap left by a seek past the end is filled with zeros by resize.
    if (end > m->out->size()) m->out->resize(end);
    std::memcpy(m->out->data() + m->at, from, std::size_t(length));
    m->at = end;
    return length;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(handle);
    const std::uint64_t size = m->out ? m->out->size() : m->in.size();
    const std::uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? size : 0;
    // The offset is unsigned, so a step back arrives as a huge number and the sum wraps to the
    // right place: at 100, an offset of -4 gives 96. A position past the end is accepted.
    m->at = base + offset;
    return m->at;
}

// Nothing to release: the bytes belong to whoever filled in the Memory.
int CloseMemory(thandle_t) {
    return 0;
}

toff_t SizeOfMemory(thandle_t handle) {
    auto* m = static_cast<Memory*>(handle);
    return m->out ? m->out->size() : m->in.size();
}

// 0 tells libtiff that the data cannot be mapped, so it goes through ReadMemory instead.
int NoMapping(thandle_t, void**, toff_t*) {
    return 0;
}
void NoUnmapping(thandle_t, void*, toff_t) {}

// libtiff's errors kept for the reason (the first one: it names the cause, what follows
// repeats it); its warnings dropped.
int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* m = static_cast<Memory*>(user);
    // A return other than 0 tells libtiff that the message is dealt with, so its global handler is
    // not called as well.
    if (!m->error.empty()) return 1;
    char text[512];
    // A message longer than the buffer is cut at 511 characters, still ended by a null.
    std::vsnprintf(text, sizeof text, format, args);
    m->error = module && *module ? std::string(module) + ": " + text : std::string(text);
    return 1;
}
int DropWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct CloseTiff {
    // unique_ptr calls this only for a handle that is not null, so a failed open needs no test
    // here.
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using Tiff = std::unique_ptr<TIFF, CloseTiff>;

// Opens a TIFF over the memory, for reading or writing by the mode. The result is null when
// libtiff refuses, which callers must test; the reason is then in memory.error. A maxAllocation of
// 0 sets no limit on a single allocation by libtiff.
Tiff Open(Memory& memory, const char* mode, tmsize_t maxAllocation) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, &memory);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, ReadMemory, WriteMemory, SeekMemory,
                                  CloseMemory, SizeOfMemory, NoMapping, NoUnmapping, options);
    // The handle has taken over the settings by now, so the options are freed whether or not the
    // opening worked.
    TIFFOpenOptionsFree(options);
    return Tiff(tif);
}

// Adds libtiff's first error to the message when there is one, as in "strip 3 cannot be read:
// ...".
[[noreturn]] void FailWith(const Memory& memory, const std::string& what) {
    Fail(memory.error.empty() ? what : what + ": " + memory.error);
}

std::uint8_t Round16(std::uint32_t v) {
    // Adding half the divisor rounds to nearest: 32768 gives (8355840 + 32767) / 65535 = 128. The
    // largest input, 65535, gives 255 and stays within 32 bits on the way.
    return std::uint8_t((v * 255u + 32767u) / 65535u);
}

// What a page's tags say of its samples.
struct Page {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    int alpha = 0; // 0 none, else EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA
    bool tiled = false;
    // The tile sizes stay 0 for a picture in strips, and rowsPerStrip stays 0 for one in tiles.
    std::uint32_t tileWidth = 0, tileLength = 0, rowsPerStrip = 0;
};

// The stored samples of one row as the picture's pixels, in its layout.
class RowConverter {
public:
    // Keeps a reference to the page, which must therefore live as long as the converter.
    RowConverter(const Page& page, Layout layout) : page_(page), layout_(layout) {}

    // Sample i of a row of packed samples, as it is stored (1 to 16 bits).
    std::uint32_t Sample(const std::uint8_t* row, std::size_t i) const {
        switch (page_.bits) {
        case 8:
            return row[i];
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * i, 2); // libtiff gives the machine's byte order
            return v;
        }
        default: {
            const std::size_t bit = i * page_.bits;
            // The first sample lies in the highest bits. For 4 bits and a byte of 0xA7, sample 0
            // is shifted by 4 and gives 10, sample 1 is shifted by 0 and gives 7. As 1, 2 and 4
            // divide 8, no sample crosses a byte.
            return (row[bit / 8] >> (8 - page_.bits - bit % 8)) & ((1u << page_.bits) - 1);
        }
        }
    }

    // Sample i as 8 bits: scaled exactly from 1, 2 and 4 bits, rounded from 16.
    std::uint8_t Sample8(const std::uint8_t* row, std::size_t i) const {
        const std::uint32_t v = Sample(row, i);
        if (page_.bits == 16) return Round16(v);
        // 255 is a multiple of 1, 3 and 15, so nothing is lost in the division: a 4-bit 10 becomes
        // 2550 / 15 = 170. An 8-bit value comes out as it went in.
        return std::uint8_t(v * 255u / ((1u << page_.bits) - 1));
    }

    // Relies on ConvertedHere having accepted the page: the branches below read 1, 3 or 4 colour
    // samples per pixel without testing that they are there.
    void Convert(const std::uint8_t* row, std::uint8_t* to) const {
        const std::size_t n = page_.samples;
        for (std::uint32_t x = 0; x < page_.width; ++x) {
            // Steps by all the samples of a pixel, so extra ones that are not used are passed
            // over.
            const std::size_t s = std::size_t(x) * n;
            if (page_.photometric == PHOTOMETRIC_PALETTE) {
                // An index is kept as stored; scaling it as a colour would point it at another
                // palette entry.
                to[x] = std::uint8_t(Sample(row, s));
                continue;
            }
            std::uint8_t c[4] = {0, 0, 0, 255};
            if (page_.photometric == PHOTOMETRIC_SEPARATED) {
                // Ink to light: each colour is what its own ink and the black leave over,
                // multiplied and rounded. With cyan 55 and black 155, red is (200 * 100 + 127) /
                // 255 = 78.
                const int k = Sample8(row, s + 3);
                for (int i = 0; i < 3; ++i)
                    c[i] = std::uint8_t(((255 - Sample8(row, s + i)) * (255 - k) + 127) / 255);
            } else if (page_.photometric == PHOTOMETRIC_RGB) {
                for (int i = 0; i < 3; ++i) c[i] = Sample8(row, s + i);
            } else {
                std::uint8_t g = Sample8(row, s);
                // Here 0 means white, so the level is turned round to fit the grey scale with 0 as
                // black.
                if (page_.photometric == PHOTOMETRIC_MINISWHITE) g = std::uint8_t(255 - g);
                c[0] = c[1] = c[2] = g;
            }
            if (page_.alpha) {
                const int channels = page_.photometric == PHOTOMETRIC_RGB         ? 3
                                     : page_.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                                  : 1;
                // The alpha is the first sample after the colours. ReadPage looks only at the
                // first extra sample, so the two must agree on this place.
                c[3] = Sample8(row, s + std::size_t(channels));
                // Associated alpha means colours already multiplied by it, and the division undoes
                // that, rounded: a stored 64 with alpha 128 gives (16320 + 64) / 128 = 128. A
                // colour above its alpha is held at 255, and alpha 0 gives black rather than a
                // division by zero.
                if (page_.alpha == EXTRASAMPLE_ASSOCALPHA)
                    for (int i = 0; i < 3; ++i)
                        c[i] =
                            c[3] ? std::uint8_t(std::min(255, (c[i] * 255 + c[3] / 2) / c[3])) : 0;
            }
            // Only greys get here with this layout, and the level itself serves as the index into
            // the grey palette that DecodeTiff sets.
            if (layout_ == Layout::Indexed8)
                to[x] = c[0];
            else
                std::memcpy(to + std::size_t(x) * std::size_t(BytesPerPixel(layout_)), c,
                            std::size_t(BytesPerPixel(layout_)));
        }
    }

private:
    const Page& page_;
    Layout layout_;
};

// The page's photometric and samples are ones the rows are converted from here.
bool ConvertedHere(const Page& p) {
    // Separate planes hold one colour each, while Convert expects a pixel's samples side by side.
    // With a single sample the two arrangements are the same.
    if (p.planar != PLANARCONFIG_CONTIG && p.samples > 1) return false;
    const bool packed = p.bits == 1 || p.bits == 2 || p.bits == 4 || p.bits == 8;
    switch (p.photometric) {
    case PHOTOMETRIC_PALETTE:
        return packed && p.samples == 1;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        // A second sample is accepted only as alpha; grey with some other extra sample is left to
        // libtiff.
        return (packed || p.bits == 16) && (p.samples == 1 || (p.samples == 2 && p.alpha));
    case PHOTOMETRIC_RGB:
        return (p.bits == 8 || p.bits == 16) && p.samples >= 3;
    case PHOTOMETRIC_SEPARATED:
        return (p.bits == 8 || p.bits == 16) && p.samples >= 4;
    default:
        return false;
    }
}

// Gathers the tags, with defaults for missing ones; only the size has none and fails. The values
// are as the file states them, so DecodeTiff still tests the size and corrects photometric and
// alpha.
Page ReadPage(TIFF* tif, const Memory& memory) {
    Page p;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height))
        FailWith(memory, "no picture size");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
    // Without the tag the kind is guessed from the sample count: three or more are taken as RGB,
    // fewer as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    // The array belongs to libtiff and is not freed here. Extra samples of an unspecified kind
    // leave alpha at 0.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA))
        p.alpha = extra[0];
    p.tiled = TIFFIsTiled(tif);
    if (p.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &p.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &p.tileLength);
        if (p.tileWidth == 0 || p.tileLength == 0) Fail("tiles of no size");
        // A tile's row is whole bytes, as its width is a multiple of 16 pixels.
        if (std::uint64_t(p.tileWidth) * p.bits * p.samples % 8)
            Fail("tiles that are not a whole number of bytes wide");
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &p.rowsPerStrip);
        // A missing tag reads as the largest 32-bit number, meaning one strip for the whole
        // picture; the clamp turns that into the height, so a band is never taller than the
        // picture. The upper bound of 1 for height 0 keeps the clamp's bounds in order until
        // DecodeTiff refuses such a picture.
        p.rowsPerStrip = std::clamp<std::uint32_t>(p.rowsPerStrip, 1, p.height ? p.height : 1);
    }
    return p;
}

// The colour map as palette entries: 16-bit values to their high byte, unless every value is
// below 256, as some writers leave 8-bit colours in it.
std::vector<PaletteEntry> ColourMap(TIFF* tif, const Page& p, const Memory& memory) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        FailWith(memory, "a palette picture without a colour map");
    // libtiff holds this many values for each colour, 16 for a 4-bit picture. ConvertedHere admits
    // palettes of up to 8 bits, so there are at most 256.
    const std::size_t count = std::size_t(1) << p.bits;
    bool eightBit = true;
    for (std::size_t i = 0; i < count; ++i)
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    std::vector<PaletteEntry> palette(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A full 65535 becomes 255 by the shift of 8. In a map holding only values below 256 that
        // shift would turn each colour black, so those are taken as they are.
        const int shift = eightBit ? 0 : 8;
        palette[i] = {std::uint8_t(red[i] >> shift), std::uint8_t(green[i] >> shift),
                      std::uint8_t(blue[i] >> shift), 255};
    }
    return palette;
}

// Reads the stored rows in strips or in bands of tiles, converts them and places them where the
// orientation puts them.
void ReadRows(TIFF* tif, const Page& p, const Memory& memory, DecodedImage& image,
              const ProgressFn& progress) {
    // The buffers below are sized from the file's tags; DecodeTiff has counted them against the
    // limits before calling this.
    const RowConverter convert(p, image.layout);
    const std::size_t stored = std::size_t(TIFFScanlineSize64(tif));
    const std::uint32_t bandRows = p.tiled ? p.tileLength : p.rowsPerStrip;
    const std::size_t outRow = std::size_t(p.width) * std::size_t(BytesPerPixel(image.layout));
    std::vector<std::uint8_t> band(stored * bandRows), converted(outRow * bandRows);
    std::vector<std::uint8_t> tile(p.tiled ? std::size_t(TIFFTileSize64(tif)) : 0);
    const std::size_t tileRow = p.tiled ? std::size_t(TIFFTileRowSize64(tif)) : 0;
    RowProgress rows(progress, p.height);
    for (std::uint32_t top = 0; top < p.height; top += bandRows) {
        // The last band may be shorter: 100 rows in strips of 32 leave 4 for the band at 96.
        const std::uint32_t count = std::min(bandRows, p.height - top);
        if (p.tiled) {
            for (std::uint32_t left = 0; left < p.width; left += p.tileWidth) {
                // Plane 0 is enough, as ConvertedHere lets separate planes through only for a
                // single sample.
                const ttile_t t = TIFFComputeTile(tif, left, top, 0, 0);
                if (TIFFReadEncodedTile(tif, t, tile.data(), tmsize_t(tile.size())) < 0)
                    FailWith(memory, "tile " + std::to_string(t) + " cannot be read");
                // The tile's part of each row of the band.
                const std::size_t at = std::size_t(left) * p.bits * p.samples / 8;
                // Cuts off the padding of the last tile in a row. For 100 RGB pixels of 8 bits in
                // tiles 64 wide, the second tile starts at byte 192 of 300, so 108 of its 192
                // bytes are copied.
                const std::size_t length = std::min(tileRow, stored - at);
                for (std::uint32_t r = 0; r < count; ++r)
                    std::memcpy(band.data() + r * stored + at, tile.data() + r * tileRow, length);
            }
        } else {
            const tstrip_t s = TIFFComputeStrip(tif, top, 0);
            // Asks only for the rows that belong to the picture, so a short last strip is not read
            // beyond them.
            if (TIFFReadEncodedStrip(tif, s, band.data(), tmsize_t(stored * count)) < 0)
                FailWith(memory, "strip " + std::to_string(s) + " cannot be read");
        }
        for (std::uint32_t r = 0; r < count; ++r) {
            convert.Convert(band.data() + r * stored, converted.data() + r * outRow);
            rows.RowDone();
        }
        detail::PlaceStoredRows(converted.data(), int(top), int(count), int(p.width), int(p.height),
                                p.orientation, image);
    }
}

// Through libtiff's own conversion to RGBA, for what is not converted here: the stored rows as
// they are (its orientation handling does only flips), placed as the orientation says.
void ReadThroughLibtiff(TIFF* tif, const Page& p, Memory& memory, DecodedImage& image,
                        const ProgressFn& progress) {
    char message[1024] = "";
    // libtiff writes its reason into the message when it cannot convert this kind of picture.
    if (!TIFFRGBAImageOK(tif, message)) Fail(message);
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, tif, 0, message)) Fail(message);
    // Releases what Begin set up on each way out, including the exceptions thrown in the loop.
    struct End {
        TIFFRGBAImage* image;
        ~End() { TIFFRGBAImageEnd(image); }
    } end{&rgba};
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    // With the wanted and the stored orientation set alike, libtiff flips nothing; PlaceStoredRows
    // then applies the real one from the page, so it is not applied twice.
    rgba.orientation = ORIENTATION_TOPLEFT;
    // A band of stored rows at a time.
    const std::uint32_t bandRows = 64;
    std::vector<std::uint32_t> raster(std::size_t(p.width) * bandRows);
    std::vector<std::uint8_t> converted(raster.size() * 4);
    RowProgress rows(progress, p.height);
    for (std::uint32_t top = 0; top < p.height; top += bandRows) {
        const std::uint32_t count = std::min(bandRows, p.height - top);
        rgba.row_offset = int(top);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), p.width, count))
            FailWith(memory, "the pixels cannot be read");
        for (std::size_t i = 0; i < std::size_t(p.width) * count; ++i) {
            // libtiff packs a pixel into one 32-bit number. Taking it apart with its macros gives
            // the byte order red, green, blue, alpha on any machine, in step with the Rgba32
            // layout DecodeTiff chooses for this path.
            const std::uint32_t v = raster[i];
            converted[4 * i] = std::uint8_t(TIFFGetR(v));
            converted[4 * i + 1] = std::uint8_t(TIFFGetG(v));
            converted[4 * i + 2] = std::uint8_t(TIFFGetB(v));
            converted[4 * i + 3] = std::uint8_t(TIFFGetA(v));
        }
        for (std::uint32_t r = 0; r < count; ++r) rows.RowDone();
        detail::PlaceStoredRows(converted.data(), int(top), int(count), int(p.width), int(p.height),
                                p.orientation, image);
    }
}

} // namespace

bool HasTiffSignature(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 4) return false;
    const std::uint8_t* b = firstBytes.data();
    // "II" marks little-endian and "MM" big-endian files, and the number after it is stored in
    // that order: 42 for classic TIFF, 43 for BigTIFF.
    return (b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43));
}

DecodedImage DecodeTiff(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                        const ProgressFn& progress) {
    if (!HasTiffSignature(file)) Fail("no TIFF signature");
    if (file.size() > limits.maxFileBytes) Fail("the file is larger than the limit");
    Memory memory;
    memory.in = file;
    const Tiff tif =
        Open(memory, "rm",
             tmsize_t(std::min<std::uint64_t>(limits.maxPixelBytes, std::uint64_t(1) << 62)));
    if (!tif) FailWith(memory, "not a TIFF file libtiff reads");
    Page p = ReadPage(tif.get(), memory);
    if (p.width == 0 || p.height == 0) Fail("a picture of no pixels");
    if (p.width > std::uint32_t(limits.maxDimension) ||
        p.height > std::uint32_t(limits.maxDimension))
        Fail("the picture is larger than the limit: " + std::to_string(p.width) + " x " +
             std::to_string(p.height));
    // JPEG-compressed colours come out of libtiff as RGB, whatever colour space they hold.
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG && p.photometric == PHOTOMETRIC_YCBCR) {
        // Must come before the scanline and tile sizes are asked for, as libtiff computes them
        // differently once it delivers RGB.
        TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        p.photometric = PHOTOMETRIC_RGB;
    }
    if (p.photometric == PHOTOMETRIC_SEPARATED) {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_INKSET, &inks);
        // Changes only this copy of the tag, to a kind ConvertedHere refuses; libtiff still goes
        // by the file's own. Convert's formula holds for cyan, magenta, yellow and black alone.
        if (inks != INKSET_CMYK) p.photometric = PHOTOMETRIC_MASK; // left to libtiff
    }
    // An alpha sample needs a sample past the colour's: a tag naming one that is not there is
    // ignored.
    const int colour = p.photometric == PHOTOMETRIC_RGB         ? 3
                       : p.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                : 1;
    // Has to precede ConvertedHere, which reads alpha. An RGB picture of 3 samples whose tag names
    // an alpha is thus read as plain RGB.
    if (p.samples <= colour) p.alpha = 0;
    const bool here = ConvertedHere(p);

    DecodedImage image;
    const bool indexed = here && (p.photometric == PHOTOMETRIC_PALETTE || !p.alpha) &&
                         p.photometric != PHOTOMETRIC_RGB && p.photometric != PHOTOMETRIC_SEPARATED;
    // Palettes and greys without alpha become Indexed8, 16-bit greys included. Other pictures
    // converted here are Rgb24, or Rgba32 with alpha, and those left to libtiff are always Rgba32.
    image.layout = indexed ? Layout::Indexed8 : !here || p.alpha ? Layout::Rgba32 : Layout::Rgb24;
    // The picture, and what the reading holds besides: a band of stored and converted rows (a
    // strip or a row of tiles), or libtiff's RGBA rows.
    const std::uint64_t pixels = std::uint64_t(p.width) * p.height;
    // For 1000 x 1000 RGB of 8 bits in strips of 16 rows this is 16 * (3000 + 3000) = 96000 bytes,
    // on top of 3000000 for the picture. A file can state a huge strip or tile for a small
    // picture, so the band is counted as well.
    const std::uint64_t band =
        here ? std::uint64_t(p.tiled ? p.tileLength : p.rowsPerStrip) *
                       (std::uint64_t(TIFFScanlineSize64(tif.get())) +
                        std::uint64_t(p.width) * BytesPerPixel(image.layout)) +
                   (p.tiled ? std::uint64_t(TIFFTileSize64(tif.get())) : 0)
             : std::uint64_t(p.width) * 64 * 8;
    CheckPictureSize(p.width, p.height, pixels * BytesPerPixel(image.layout) + band,
                     limits.maxPixels, limits.maxPixelBytes);

    // Orientations 5 to 8 exchange rows and columns: 300 x 200 stored becomes a picture of 200 x
    // 300. The Page keeps the stored size, which the reading goes by.
    const bool swaps = p.orientation >= 5 && p.orientation <= 8;
    image.width = int(swaps ? p.height : p.width);
    image.height = int(swaps ? p.width : p.height);
    if (p.photometric == PHOTOMETRIC_PALETTE && here)
        image.palette = ColourMap(tif.get(), p, memory);
    else if (indexed)
        image.palette = Greys();
    image.pixels.resize(image.Stride() * std::size_t(image.height));
    if (here)
        ReadRows(tif.get(), p, memory, image, progress);
    else
        ReadThroughLibtiff(tif.get(), p, memory, image, progress);
    // The pages of the file, of which the first is the picture (counted as a GIF's frames are,
    // up to 65535).
    image.frameCount = int(std::min<tdir_t>(TIFFNumberOfDirectories(tif.get()), 65535));
    return image;
}

std::vector<std::uint8_t> EncodeTiff(const DecodedImage& image, const ProgressFn& progress) {
    CheckDecodedImage(image);
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    const bool indexed = image.layout == Layout::Indexed8;
    const std::uint16_t samples = std::uint16_t(BytesPerPixel(image.layout));
    // Finds the smallest of 1, 2, 4 and 8 bits that holds the palette: 5 colours need 4 bits, as 2
    // bits give only 4 entries, and 200 need 8.
    std::uint16_t bits = indexed ? 1 : 8;
    while (indexed && (std::size_t(1) << bits) < image.palette.size())
        bits = std::uint16_t(bits * 2);
    std::vector<std::uint8_t> out;
    Memory memory;
    memory.out = &out;
    // Declared after out and memory, so that on an exception the handle is closed while both still
    // exist.
    Tiff tif = Open(memory, "w", 0);
    const auto fail = [&memory](const std::string& what) {
        throw EInvalidGraphicOperation("Cannot write the TIFF picture: " + what +
                                       (memory.error.empty() ? "" : ": " + memory.error));
    };
    if (!tif) fail("opening");
    TIFF* t = tif.get();
    // Strips of about 64 KiB.
    const std::uint32_t rowsPerStrip =
        std::max<std::uint32_t>(1, std::uint32_t(65536 / (std::uint64_t(image.width) * samples)));
    // The tags come before the first row, since libtiff lays out the strips and the scanline size
    // from them.
    if (!TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width)) ||
        !TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height)) ||
        !TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits) ||
        !TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) ||
        !TIFFSetField(t, TIFFTAG_PHOTOMETRIC, indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB) ||
        !TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) ||
        !TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip))
        fail("tags");
    if (image.layout == Layout::Rgba32) {
        // The fourth sample has to be declared, as RGB accounts for only three. Unassociated means
        // that the colours are not multiplied by the alpha.
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        if (!TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), &alpha)) fail("tags");
    }
    if (indexed) {
        // libtiff takes 2^bits values from each array, so they are sized by the bits and not by
        // the palette; entries past the palette stay black. The bits must already be set as a tag.
        const std::size_t entries = std::size_t(1) << bits;
        std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            // 257 spreads 8 bits over the full 16: 255 becomes 65535, and 128 becomes 32896, whose
            // high byte is 128 again when ColourMap reads it.
            red[i] = std::uint16_t(image.palette[i].red * 257);
            green[i] = std::uint16_t(image.palette[i].green * 257);
            blue[i] = std::uint16_t(image.palette[i].blue * 257);
        }
        if (!TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data())) fail("tags");
    }
    std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize64(t)));
    RowProgress rows(progress, std::uint64_t(image.height));
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* from = image.Row(top);
        if (indexed) {
            // The indices are merged in with OR, so what the row before left must be cleared
            // first; unused bits at the end stay 0 too.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < image.width; ++x) {
                const std::size_t bit = std::size_t(x) * bits;
                // The reverse of RowConverter::Sample, first pixel in the highest bits: with 4
                // bits, indices 10 and 7 make 0xA7. An index must be below 2^bits, or it would run
                // into its neighbour.
                row[bit / 8] |= std::uint8_t(from[x] << (8 - bits - bit % 8));
            }
        } else {
            std::memcpy(row.data(), from, image.Stride());
        }
        // Rows go in from top to bottom, as libtiff needs for compressed strips.
        if (TIFFWriteScanline(t, row.data(), std::uint32_t(top), 0) < 0) fail("pixels");
        rows.RowDone();
    }
    if (!TIFFWriteDirectory(t)) fail("directory");
    // Done before the return, since the handle's destructor would otherwise run only after out has
    // been taken as the result.
    tif.reset(); // closing may still write
    return out;
}

} // namespace imaging

} // namespace ximage3
