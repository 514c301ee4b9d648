// Windows bitmap (BMP) files: a strict reader and a small writer.
//
// The reader turns a file into a plain description (BmpImage) and refuses anything it does
// not fully understand with EInvalidGraphic, whose Reason names the fault. Every size and
// offset is checked against the file before anything is allocated, so no input can make it
// crash, read past the buffer, return uninitialised pixels or allocate more than the limits
// allow. It depends on nothing but the standard library, so it can be tested and fuzzed alone.
//
// Accepted:
//   Windows headers of 40, 52, 56, 108 and 124 bytes; the OS/2 core header of 12 bytes; OS/2
//   2.x headers of 64 bytes and their short forms, which end after a field (16, 20, 24, 28,
//   32, 36, 42, 44, 46, 48 or 60 bytes) and leave the fields after it zero;
//   1, 4, 8, 24 bits per pixel uncompressed; 2 bits (Windows CE) and 64 bits (Windows headers
//   only); 16 and 32 uncompressed, with bit fields or with alpha bit fields (Windows headers
//   only: three or four masks after a 40-byte header, in the larger ones; a 52-byte header
//   holds three and the alpha mask follows it); 8-bit RLE8 and 4-bit RLE4; 24-bit RLE24
//   (OS/2 2.x headers' compression 4); a whole JPEG or PNG file as the pixel data (Windows
//   headers' compressions 4 and 5), given back as it is, for a reader of that format;
//   bottom-up files and, for uncompressed and bit-field files, top-down ones (negative height);
//   colour tables shorter than the bit count allows (the missing entries are black), except
//   after a 12-byte header, whose table always has 2^bpp entries; an 8-bit header counting
//   more than 256 colours (the first 256 are used); beside 16, 24, 32 and 64-bit pixels a colour
//   table of any length, which is skipped. The whole table a header states must lie between
//   the headers and the pixel data.
// Not accepted: other compressions (OS/2's Huffman coding, Windows CMYK ones), planes other than
// 1, 1-, 2- and 4-bit headers counting more colours than the bit count allows, compressed
// top-down files, JPEG or PNG data that does not begin as such a file does, and files whose
// pixel data or RLE stream are incomplete.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Exception.h"
#include "platform/core/PictureLimits.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ximage3::bmp {

// How a file stores its pixels: the compression field of a Windows info header. OS/2 2.x gives
// its value 4 another meaning, RLE24, which has a value of its own here.
enum class Compression : std::uint32_t {
    Rgb = 0,            // uncompressed
    Rle8 = 1,           // run-length encoded 8-bit indexes
    Rle4 = 2,           // run-length encoded 4-bit indexes
    BitFields = 3,      // uncompressed 16 or 32-bit pixels, split by the file's channel masks
    Jpeg = 4,           // the pixel data is a JPEG file
    Png = 5,            // the pixel data is a PNG file
    AlphaBitFields = 6, // as BitFields, the file giving an alpha mask as well
    Rle24 = 0x104,      // OS/2's compression 4
};

// One colour-table entry, in the order the file stores it.
struct XIMAGE3_API Rgbq {
    std::uint8_t blue = 0;     // 0 to 255
    std::uint8_t green = 0;    // 0 to 255
    std::uint8_t red = 0;      // 0 to 255
    std::uint8_t reserved = 0; // the entry's fourth byte as read (0 for 3-byte entries)

    // Equal when all four bytes are.
    friend bool operator==(const Rgbq&, const Rgbq&) = default;
};

// A colour with alpha, as ColorAt gives it.
struct XIMAGE3_API Rgba {
    std::uint8_t red = 0;     // 0 to 255
    std::uint8_t green = 0;   // 0 to 255
    std::uint8_t blue = 0;    // 0 to 255
    std::uint8_t alpha = 255; // 0 transparent to 255 opaque

    // Equal when all four channels are.
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A decoded bitmap. Pixels are kept as the file stores them, never converted:
//   1/2/4/8 bits: indexes into `colours`, packed most significant bits first;
//   16/32 bits: little-endian words, split into channels by the masks;
//   24 bits: blue, green, red bytes;
//   64 bits: blue, green, red and alpha as little-endian signed 16-bit words, fixed point with
//   13 fraction bits (8192 is 1.0), in linear light, as Windows writes them.
// A file whose pixel data is a JPEG or PNG file has no pixels: `embedded` holds that file.
// Rows are bottom-up in memory whatever the file's order: row 0 is the bottom row as displayed
// and starts at pixels[0]; row r starts at pixels[r * stride]. Every bit of a row after its last
// pixel is zero.
struct XIMAGE3_API BmpImage {
    std::int32_t width = 0;  // > 0 in a decoded image
    std::int32_t height = 0; // > 0 in a decoded image, whatever the file's row order
    // 1, 2, 4, 8, 16, 24, 32 or 64; RLE files decode to 8, 4 and 24; JPEG and PNG data keeps
    // the header's count (0 as a rule).
    std::uint16_t bitsPerPixel = 0;

    // For 1/2/4/8 bits exactly 2^bitsPerPixel entries (entries the file did not supply are
    // black, all four bytes zero); empty for 16, 24, 32 and 64 bits.
    std::vector<Rgbq> colors;

    // Channel masks of 16 and 32-bit pixels (zero for other bit counts, 64 included). Files without
    // bit fields get 0x7C00/0x03E0/0x001F (16 bits) or 0xFF0000/0xFF00/0xFF (32 bits), alpha 0.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;

    std::uint32_t stride = 0;         // bytes per row: (width * bitsPerPixel) rounded up to 32 bits
    std::vector<std::uint8_t> pixels; // stride * height bytes, bottom row first

    // The whole JPEG or PNG file that a file of those compressions holds (no pixels then).
    std::vector<std::uint8_t> embedded;

    // How the file stored the picture. The writer ignores these: it always writes bottom-up,
    // uncompressed (or bit fields), with the whole colour table.
    bool topDown = false;           // rows were stored top row first
    std::uint32_t colorsInFile = 0; // colour-table entries taken from the file (1/2/4/8 bits)
    Compression fileCompression = Compression::Rgb;
};

// Caps on what a file may make the reader allocate. Every check is made before the pixel
// buffer is allocated, so a file claiming more than this costs nothing.
struct XIMAGE3_API DecodeLimits {
    std::int32_t maxDimension = 32768;          // width and height each at most this
    std::uint64_t maxPixelBytes = 256ull << 20; // stride * height at most this (256 MiB)
    // ReadBmpFile refuses larger files before reading them (272 MiB): room for the largest
    // picture under the pixel cap, its headers, and the few percent an RLE stream may add.
    std::uint64_t maxFileBytes = 272ull << 20;
    // Width times height at most this (TPictureLimits' default); over it, or over maxPixelBytes,
    // the reader raises EPictureTooLarge (PictureLimits.h), naming the size and the limit.
    std::uint64_t maxPixels = TPictureLimits{}.MaxPixels;
};

// The bytes per row of a picture of the given width and bit count, or 0 when that is not
// representable in 32 bits.
XIMAGE3_API std::uint32_t RowStride(std::int32_t width, std::uint16_t bitsPerPixel);

// True when the bytes begin as a bitmap file does ("BM"): enough to tell the format from
// others by a file's first bytes, not a promise that DecodeBmp will accept the file.
XIMAGE3_API bool HasBmpSignature(std::span<const std::uint8_t> firstBytes);

// Decodes a whole file held in memory. Throws EInvalidGraphic with a reason for anything that
// is not a valid bitmap within the limits.
XIMAGE3_API BmpImage DecodeBmp(std::span<const std::uint8_t> file, const DecodeLimits& limits = {});

// A file checked as DecodeBmp checks it, before anything is allocated: the picture's
// description (every field but `pixels` and `embedded`) and where its pixel data, RLE stream
// or embedded file lies in the file. For readers that put the pixels where they want them.
struct XIMAGE3_API BmpLayout {
    BmpImage image;               // the description, without `pixels` and `embedded`
    std::uint64_t dataOffset = 0; // where the pixel data begins, from the file's first byte
    std::uint64_t dataSize = 0;   // stride * height for uncompressed rows
};

// Checks a file from its first bytes: `head` holds the file's first bytes, at least up to its
// pixel data (or the whole file, or its first 64 KiB when the pixel data begins within
// them); fileSize is the size of the whole file. Throws EInvalidGraphic as DecodeBmp does.
XIMAGE3_API BmpLayout ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                    const DecodeLimits& limits = {});

// Writes the pixels of a checked file as DecodeBmp keeps them (layout.image.stride bytes a row,
// bottom row first, every bit after a row's last pixel zero) to `out`, which need not be
// initialised. `data` is the file's pixel data: layout.dataSize bytes from layout.dataOffset.
XIMAGE3_API void DecodeBmpPixels(const BmpLayout& layout, std::span<const std::uint8_t> data,
                                 std::uint8_t* out);

// Clears every bit after the last pixel of each of `rows` rows as the picture stores them.
XIMAGE3_API void ClearRowPadding(const BmpImage& description, std::uint8_t* rows,
                                 std::size_t rowCount);

// Converts rows of direct-colour pixels as the picture stores them (16, 32 or 64 bits) into
// rows of 8-bit blue, green, red and, with 4 bytes a pixel, alpha: the colours ColorAt gives,
// a row at a time. `in` holds rowCount rows of description.stride bytes; out row i starts at
// out + i * outStep (a negative step fills upwards) and is cleared after its last pixel up to
// outRowBytes. The masks are valid (as DecodeBmp checks them).
XIMAGE3_API void DirectRowsToBgr(const BmpImage& description, const std::uint8_t* in,
                                 std::size_t rowCount, std::uint8_t* out, std::ptrdiff_t outStep,
                                 std::size_t outRowBytes, int outBytesPerPixel);

// Opens the file read-only and decodes it. A file that cannot be opened, or is not a regular
// file (a directory, a device), raises EFOpenError with the name exactly as passed; a file
// larger than limits.maxFileBytes or not a valid bitmap raises EInvalidGraphic; a read that
// fails after the file was opened raises EReadError ("Stream read error").
XIMAGE3_API BmpImage ReadBmpFile(const std::string& fileName, const DecodeLimits& limits = {});

// Encodes an image as an uncompressed bottom-up file with a 40-byte header and rows padded to
// 4 bytes: 1/2/4/8 bits with the image's whole colour table, 24 and 64 bits, and 16/32 bits as
// plain RGB when the masks are the defaults, else as bit fields (a 56-byte header when there is
// an alpha mask). Throws EInvalidGraphic when the image is not consistent (sizes, stride, table,
// masks).
XIMAGE3_API std::vector<std::uint8_t> EncodeBmp(const BmpImage& image);

// Encodes and writes the image. The file is replaced whole or not at all: the bytes are
// written to a temporary file beside it, which then takes its name (an existing file keeps
// its permissions; a link is followed); a device or pipe is written to directly. A file that
// cannot be created raises EFCreateError with the name as passed; a failed write raises
// EWriteError, and then an existing file is as it was and no temporary file is left.
XIMAGE3_API void WriteBmpFile(const std::string& fileName, const BmpImage& image);

// The colour of pixel x of row `row` (row 0 the bottom row): the colour-table entry for indexed
// pixels (alpha 255), the channels for 16/24/32/64 bits. A channel narrower than 8 bits is
// widened by repeating its bits (5-bit 31 gives 255); alpha is 255 when there is no alpha mask.
// 64-bit channels are clamped to 0 .. 1 and rounded to 8 bits, the colours through the sRGB
// transfer curve (so that they look on screen as they were meant), alpha as it is.
// The coordinates must lie inside the image.
XIMAGE3_API Rgba ColorAt(const BmpImage& image, std::int32_t x, std::int32_t row);

} // namespace ximage3::bmp
