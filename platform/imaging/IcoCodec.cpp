/*
 * Decodes the best picture of an icon or cursor file and writes icons of one entry. DecodeIco
 * checks the directory, picks the entry with the largest area and then the most bits, and hands
 * its bytes to the PNG decoder or to DecodeBitmapEntry. That bitmap path joins two pictures stored
 * one after the other, the colours and a one-bit mask, into one with indexes or alpha. The
 * little-endian number readers do no bounds checks, so the length tests have to come before them.
 * EncodeIco puts a 22-byte header in front of a PNG.
 */
#include "platform/imaging/IcoCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/detail/RowProgress.h"

#include <algorithm>
#include <string>

namespace ximage3 {

namespace imaging {

namespace {

using detail::RowProgress;

[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

std::uint32_t U16(const std::uint8_t* p) {
    return std::uint32_t(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return U16(p) | U16(p + 2) << 16;
}
std::int32_t S32(const std::uint8_t* p) {
    return std::int32_t(U32(p));
}

constexpr std::size_t kDirectoryBytes = 6, kEntryBytes = 16, kInfoBytes = 40;

// A directory entry as the largest is chosen by.
struct Entry {
    std::uint32_t width, height, bits, bytes, offset;
};

Entry EntryAt(std::span<const std::uint8_t> file, std::size_t index) {
    const std::uint8_t* p = file.data() + kDirectoryBytes + index * kEntryBytes;
    // 0 in a size byte means 256; an icon's bit count is its field, a cursor's holds its hot
    // spot there and its colour count says the depth.
    const bool cursor = U16(file.data() + 2) == 2;
    const std::uint32_t colours = p[2];
    std::uint32_t bits = cursor ? 0 : U16(p + 6);
    // Without a bit count the colour count decides: 2 gives 1 bit, 16 gives 4, 17 gives 8 and 0
    // gives 32. The result only ranks the entries; DecodeBitmapEntry reads the depth from the
    // bitmap's own header.
    if (bits == 0) bits = colours == 0 ? 32 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    return {p[0] ? p[0] : 256u, p[1] ? p[1] : 256u, bits, U32(p + 8), U32(p + 12)};
}

// Bit `x` of a row of packed pixels of `bits` each, high bits first.
std::uint8_t PackedPixel(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
    if (bits == 8) return row[x];
    const std::uint32_t perByte = 8 / bits;
    // For 4 bits, pixel 0 has shift 4 and takes the high half of the byte, and pixel 1 has shift
    // 0. `bits` must divide 8.
    const std::uint32_t shift = 8 - bits * (x % perByte + 1);
    return std::uint8_t((row[x / perByte] >> shift) & ((1u << bits) - 1));
}

// The bytes of a bitmap row of `width` pixels of `bits` each: padded to four.
std::uint64_t RowBytes(std::uint64_t width, std::uint32_t bits) {
    // A one-bit row of 33 pixels takes (33 + 31) / 32 * 4 = 8 bytes, one of 32 pixels takes 4.
    return (width * bits + 31) / 32 * 4;
}

DecodedImage DecodeBitmapEntry(std::span<const std::uint8_t> data, const DecodeLimits& limits,
                               const ProgressFn& progress) {
    if (data.size() < kInfoBytes) Fail("an entry's bitmap header is cut short");
    const std::uint32_t headerBytes = U32(data.data());
    // The header may be longer than 40 bytes; its declared length matters because the colour table
    // starts right after it.
    if (headerBytes < kInfoBytes || headerBytes > data.size())
        Fail("an entry's bitmap header is not valid");
    const std::int32_t width = S32(data.data() + 4);
    const std::int32_t doubled = S32(data.data() + 8);
    const std::uint32_t bits = U16(data.data() + 14);
    const std::uint32_t compression = U32(data.data() + 16);
    std::uint32_t colours = U32(data.data() + 32);
    // The height counts the colours' rows and the mask's.
    if (width <= 0 || doubled <= 1 || doubled % 2) Fail("an entry's size is not valid");
    const std::int32_t height = doubled / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        Fail("an entry of " + std::to_string(bits) + " bits a pixel");
    if (compression != 0) Fail("a compressed bitmap entry");
    if (width > limits.maxDimension || height > limits.maxDimension)
        Fail("the picture is larger than the limit: " + std::to_string(width) + " x " +
             std::to_string(height));
    const bool indexed = bits <= 8;
    // A count of 0 means the full table, and a count larger than the depth can address is cut to
    // it: 16 entries for 4 bits.
    if (indexed && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    if (!indexed) colours = 0;
    // Offsets are 64-bit because the products may pass 32 bits. A 32 x 32 entry of 4 bits with a
    // 40-byte header has its pixels at 40 + 64 = 104, rows of 16 bytes, and its mask at 104 + 512
    // = 616.
    const std::uint64_t tableAt = headerBytes;
    const std::uint64_t pixelsAt = tableAt + std::uint64_t(colours) * 4;
    const std::uint64_t colourRow = RowBytes(std::uint64_t(width), bits);
    const std::uint64_t maskRow = RowBytes(std::uint64_t(width), 1);
    const std::uint64_t maskAt = pixelsAt + colourRow * std::uint64_t(height);
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    CheckPictureSize(std::uint64_t(width), std::uint64_t(height), pixels * (indexed ? 1 : 4),
                     limits.maxPixels, limits.maxPixelBytes);
    // This one test also covers the colour table, which lies before the pixels, so the table and
    // pixel reads below carry no tests of their own.
    if (data.size() < maskAt) Fail("the pixels end early");
    // Some writers leave the mask out: then every pixel is opaque.
    const bool masked = data.size() >= maskAt + maskRow * std::uint64_t(height);

    // The mask's transparent pixels: bit 1.
    const auto transparent = [&](std::uint32_t x, std::uint32_t top) {
        if (!masked) return false;
        // Rows are stored bottom up, so picture row 0 is the last one in the mask, as it is in the
        // colours.
        const std::uint8_t* row =
            data.data() + maskAt + maskRow * (std::uint32_t(height) - 1 - top);
        return PackedPixel(row, x, 1) != 0;
    };
    bool anyTransparent = false;
    for (std::uint32_t top = 0; masked && top < std::uint32_t(height) && !anyTransparent; ++top)
        for (std::uint32_t x = 0; x < std::uint32_t(width) && !anyTransparent; ++x)
            anyTransparent = transparent(x, top);

    DecodedImage image;
    image.width = width;
    image.height = height;
    std::vector<PaletteEntry> palette;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* c = data.data() + tableAt + i * 4;
        palette.push_back({c[2], c[1], c[0], 255});
    }
    bool alpha = false;
    if (bits == 32) // an alpha channel counts unless every pixel's is 0
        for (std::uint64_t i = 0; i < pixels && !alpha; ++i)
            alpha = data[pixelsAt + (i / std::uint64_t(width)) * colourRow +
                         (i % std::uint64_t(width)) * 4 + 3] != 0;
    // The transparent pixels need an index of their own after the palette. A table of 16 colours
    // gets index 16, but 256 colours leave no index free in a byte, so such a picture becomes
    // Rgba32.
    const bool keepIndexes = indexed && (!anyTransparent || palette.size() < 256);
    image.layout = keepIndexes                    ? Layout::Indexed8
                   : bits == 32 || anyTransparent ? Layout::Rgba32
                                                  : Layout::Rgb24;
    if (keepIndexes) {
        image.palette = palette;
        if (anyTransparent) {
            image.transparentIndex = int(image.palette.size());
            image.palette.push_back({0, 0, 0, 0});
        }
    }
    image.pixels.resize(image.Stride() * std::size_t(height));
    RowProgress rows(progress, std::uint64_t(height));
    const int out = BytesPerPixel(image.layout);
    for (std::uint32_t top = 0; top < std::uint32_t(height); ++top) {
        const std::uint8_t* row =
            data.data() + pixelsAt + colourRow * (std::uint32_t(height) - 1 - top);
        std::uint8_t* to = image.Row(int(top));
        for (std::uint32_t x = 0; x < std::uint32_t(width); ++x, to += out) {
            // An alpha channel in use replaces the mask; otherwise the mask decides.
            const bool clear = bits == 32 && alpha ? false : transparent(x, top);
            if (keepIndexes) {
                to[0] = clear ? std::uint8_t(image.transparentIndex) : PackedPixel(row, x, bits);
                // Tested against the table without the added entry: with 10 colours, a stored
                // index of 10 is refused instead of turning transparent.
                if (!clear && to[0] >= palette.size())
                    Fail("a pixel's index is outside the colour table");
                continue;
            }
            std::uint8_t rgba[4];
            if (indexed) {
                const std::uint8_t index = PackedPixel(row, x, bits);
                if (index >= palette.size()) Fail("a pixel's index is outside the colour table");
                rgba[0] = palette[index].red, rgba[1] = palette[index].green,
                rgba[2] = palette[index].blue, rgba[3] = 255;
            } else {
                const std::uint8_t* p = row + x * (bits / 8);
                rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0];
                rgba[3] = bits == 32 && alpha ? p[3] : 255;
            }
            if (clear) rgba[3] = 0;
            // For Rgb24 only three bytes are copied. Nothing is lost, because that layout is
            // chosen only when no pixel is transparent.
            std::copy(rgba, rgba + out, to);
        }
        rows.RowDone();
    }
    return image;
}

} // namespace

bool HasIcoSignature(std::span<const std::uint8_t> firstBytes) {
    // The format has no magic text, so the reserved fields, the type (1 icon, 2 cursor) and a
    // count above 0 are tested together, which needs the first entry to be there.
    if (firstBytes.size() < kDirectoryBytes + kEntryBytes) return false;
    const std::uint32_t type = U16(firstBytes.data() + 2);
    return U16(firstBytes.data()) == 0 && (type == 1 || type == 2) &&
           U16(firstBytes.data() + 4) > 0 && firstBytes[kDirectoryBytes + 3] == 0;
}

DecodedImage DecodeIco(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                       const ProgressFn& progress) {
    if (!HasIcoSignature(file)) Fail("no icon directory");
    if (file.size() > limits.maxFileBytes) Fail("the file is larger than the limit");
    const std::size_t count = U16(file.data() + 4);
    if (file.size() < kDirectoryBytes + count * kEntryBytes)
        Fail("the directory of " + std::to_string(count) + " entries is cut short");
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const Entry e = EntryAt(file, i), b = EntryAt(file, best);
        const std::uint64_t area = std::uint64_t(e.width) * e.height;
        const std::uint64_t bestArea = std::uint64_t(b.width) * b.height;
        // Two 32 x 32 entries of 4 and 32 bits tie on area, so the deeper one wins; on a full tie
        // the earlier one stays.
        if (area > bestArea || (area == bestArea && e.bits > b.bits)) best = i;
    }
    const Entry entry = EntryAt(file, best);
    // Subtracting from the file size, once the offset is known to fit, avoids a sum of two 32-bit
    // fields that could wrap.
    if (entry.offset > file.size() || entry.bytes > file.size() - entry.offset || entry.bytes == 0)
        Fail("entry " + std::to_string(best + 1) + " lies outside the file");
    const std::span<const std::uint8_t> data = file.subspan(entry.offset, entry.bytes);
    if (HasPngSignature(data)) return DecodePng(data, limits, progress);
    return DecodeBitmapEntry(data, limits, progress);
}

std::vector<std::uint8_t> EncodeIco(const DecodedImage& image, const ProgressFn& progress) {
    CheckDecodedImage(image);
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    // The directory stores each side in one byte, with 0 for 256, so larger sides cannot be
    // expressed.
    if (image.width > 256 || image.height > 256)
        throw EInvalidGraphicOperation("An icon is at most 256 x 256 pixels, not " +
                                       std::to_string(image.width) + " x " +
                                       std::to_string(image.height));
    // The PNG is made first because the directory entry has to state its length.
    const std::vector<std::uint8_t> png = EncodePng(image, progress);
    std::vector<std::uint8_t> out;
    out.reserve(kDirectoryBytes + kEntryBytes + png.size());
    const auto u16 = [&out](std::uint32_t v) {
        out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    const auto u32 = [&u16](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0);
    u16(1); // an icon
    u16(1); // of one entry
    // Its size (256 as 0), no colour count, reserved, one plane, the bits of its pixels.
    out.push_back(std::uint8_t(image.width & 0xFF));
    out.push_back(std::uint8_t(image.height & 0xFF));
    out.push_back(0);
    out.push_back(0);
    u16(1);
    u16(image.layout == Layout::Indexed8 ? 8 : 32);
    u32(std::uint32_t(png.size()));
    u32(std::uint32_t(kDirectoryBytes + kEntryBytes));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

} // namespace imaging

} // namespace ximage3
