// The BMP reader. Everything the file claims is checked against the file's size and the limits
// first (ReadBmpLayout); only then is the pixel buffer allocated and the rows copied or the RLE
// stream expanded (DecodeBmpPixels), with every write of an RLE stream checked against the row
// and the image.
#include "platform/bmp/BmpImage.h"
#include "platform/bmp/detail/BmpFormat.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace ximage3 {

namespace bmp {
namespace {

[[noreturn]] void Invalid(const char* reason) {
    throw EInvalidGraphic(reason);
}

std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 |
           static_cast<std::uint32_t>(d[at + 3]) << 24;
}

std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::int32_t>(U32(d, at));
}

bool WindowsHeaderSize(std::uint32_t size) {
    return size == kInfoHeaderSize || size == kV2HeaderSize || size == kV3HeaderSize ||
           size == kV4HeaderSize || size == kV5HeaderSize;
}

// An OS/2 2.x header: 64 bytes, or a shorter form of 16 bytes or more that ends where one of
// its fields ends. 40 bytes is read as a Windows header (the fields agree); 52 and 56 bytes
// are Windows headers.
bool Os2HeaderSize(std::uint32_t size) {
    static constexpr std::uint32_t kFieldEnds[] = {16, 20, 24, 28, 32, 36,
                                                   42, 44, 46, 48, 60, kOs2HeaderSize};
    for (std::uint32_t end : kFieldEnds)
        if (size == end) return true;
    return false;
}

enum class HeaderKind { Core, Windows, Os2 };

// The fields of whichever info header the file has, widened to one form. Fields that a short
// OS/2 header does not give are zero.
struct Header {
    HeaderKind kind = HeaderKind::Windows;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top-down
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
};

Header ReadHeader(std::span<const std::uint8_t> file) {
    Header h;
    h.headerSize = U32(file, kFileHeaderSize);
    h.kind = h.headerSize == kCoreHeaderSize   ? HeaderKind::Core
             : WindowsHeaderSize(h.headerSize) ? HeaderKind::Windows
                                               : HeaderKind::Os2;
    constexpr std::size_t at = kFileHeaderSize;
    if (h.kind == HeaderKind::Core) {
        h.width = U16(file, at + 4);
        h.height = U16(file, at + 6);
        h.planes = U16(file, at + 8);
        h.bitsPerPixel = U16(file, at + 10);
        h.compression = static_cast<std::uint32_t>(Compression::Rgb);
        return h;
    }
    const auto given = [&](std::size_t offset) { return offset + 4 <= h.headerSize; };
    h.width = I32(file, at + 4);
    h.height = I32(file, at + 8);
    h.planes = U16(file, at + 12);
    h.bitsPerPixel = U16(file, at + 14);
    if (given(16)) h.compression = U32(file, at + 16);
    if (given(20)) h.sizeImage = U32(file, at + 20);
    if (given(32)) h.colorsUsed = U32(file, at + 32);
    return h;
}

// The file's compression as this reader names it, once the bit count fits it.
Compression CheckFormat(const Header& h) {
    if (h.planes != 1) Invalid("planes not 1");
    const std::uint16_t bpp = h.bitsPerPixel;
    // OS/2 knows neither 2, 16, 32 nor 64 bits a pixel, nor bit fields: its compression 3 is
    // the Huffman coding of 1-bit pictures, which is not read here, and 4 is RLE24.
    const bool windows = h.kind == HeaderKind::Windows;
    const bool embedded =
        windows && (h.compression == static_cast<std::uint32_t>(Compression::Jpeg) ||
                    h.compression == static_cast<std::uint32_t>(Compression::Png));
    const bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 ||
                       (windows && (bpp == 2 || bpp == 16 || bpp == 32 || bpp == 64)) ||
                       (embedded && bpp == 0);
    if (!known) Invalid("unsupported bit count");
    const auto fits = [](bool fit) {
        if (!fit) Invalid("compression does not fit the bit count");
    };
    if (h.kind == HeaderKind::Os2) {
        switch (h.compression) {
        case 0:
            return Compression::Rgb;
        case 1:
            fits(bpp == 8);
            return Compression::Rle8;
        case 2:
            fits(bpp == 4);
            return Compression::Rle4;
        case 4:
            fits(bpp == 24);
            return Compression::Rle24;
        default:
            Invalid("unsupported OS/2 compression");
        }
    }
    switch (h.compression) {
    case static_cast<std::uint32_t>(Compression::Rgb):
        return Compression::Rgb;
    case static_cast<std::uint32_t>(Compression::Rle8):
        fits(bpp == 8);
        return Compression::Rle8;
    case static_cast<std::uint32_t>(Compression::Rle4):
        fits(bpp == 4);
        return Compression::Rle4;
    case static_cast<std::uint32_t>(Compression::BitFields):
        fits(bpp == 16 || bpp == 32);
        return Compression::BitFields;
    case static_cast<std::uint32_t>(Compression::AlphaBitFields):
        fits(bpp == 16 || bpp == 32);
        return Compression::AlphaBitFields;
    case static_cast<std::uint32_t>(Compression::Jpeg):
        return Compression::Jpeg;
    case static_cast<std::uint32_t>(Compression::Png):
        return Compression::Png;
    default:
        Invalid("unknown compression");
    }
}

bool IsRle(Compression c) {
    return c == Compression::Rle8 || c == Compression::Rle4 || c == Compression::Rle24;
}

bool IsEmbedded(Compression c) {
    return c == Compression::Jpeg || c == Compression::Png;
}

void CheckDimensions(const Header& h, Compression compression, const DecodeLimits& limits) {
    if (h.width <= 0) Invalid("width not positive");
    if (h.height == 0) Invalid("height zero");
    if (h.height == INT32_MIN) Invalid("height out of range");
    if (h.height < 0 && IsRle(compression)) Invalid("top-down RLE");
    if (h.height < 0 && IsEmbedded(compression)) Invalid("top-down JPEG or PNG");
    if (h.width > limits.maxDimension || std::abs(h.height) > limits.maxDimension)
        Invalid("dimensions over the cap");
}

void CheckMasks(const BmpImage& image) {
    const std::uint32_t r = image.redMask, g = image.greenMask, b = image.blueMask,
                        a = image.alphaMask;
    if (!ContiguousMask(r) || !ContiguousMask(g) || !ContiguousMask(b))
        Invalid("colour mask empty or not contiguous");
    if (a != 0 && !ContiguousMask(a)) Invalid("alpha mask not contiguous");
    if ((r & g) || (r & b) || (g & b) || (a & (r | g | b))) Invalid("masks overlap");
    if (image.bitsPerPixel == 16 && ((r | g | b | a) & 0xFFFF0000u))
        Invalid("mask beyond the pixel's bits");
}

// Copies the file's rows into bottom-up order and clears every bit after a row's last pixel.
void CopyRows(std::span<const std::uint8_t> data, const BmpImage& image, std::uint8_t* out) {
    const std::size_t stride = image.stride;
    const std::size_t rows = static_cast<std::size_t>(image.height);
    if (!image.topDown) {
        std::memcpy(out, data.data(), stride * rows);
    } else {
        for (std::size_t fileRow = 0; fileRow < rows; ++fileRow)
            std::memcpy(out + (rows - 1 - fileRow) * stride, data.data() + fileRow * stride,
                        stride);
    }
    ClearRowPadding(image, out, rows);
}

// Expands an RLE8, RLE4 or RLE24 stream into zeroed rows. The cursor (x, y) counts y from the
// bottom row; it may rest at the end of a row (x == width) and, after the last row's end of
// line, above the image (y == height). Pixels the stream never reaches stay index 0 (black at
// 24 bits). A run is a count and one value: a byte for RLE8, two nibbles taken in turn for
// RLE4, a blue, green, red triple for RLE24 (which keeps the stream in 16-bit steps).
void ExpandRle(std::span<const std::uint8_t> data, const BmpImage& image, std::uint8_t* out) {
    const bool four = image.bitsPerPixel == 4;
    const bool rgb = image.bitsPerPixel == 24;
    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    std::memset(out, 0, std::size_t(image.stride) * height);
    std::uint32_t x = 0, y = 0;
    std::size_t p = 0;
    const auto need = [&](std::size_t n) {
        if (data.size() - p < n) Invalid("RLE data ends without an end-of-bitmap code");
    };
    const auto checkPixels = [&](std::uint32_t n) {
        if (y >= height) Invalid("RLE pixels above the top of the image");
        if (n > width - x) Invalid("RLE pixels past the end of a row");
    };
    const auto row = [&] { return out + static_cast<std::size_t>(y) * image.stride; };
    const auto putIndex = [&](std::uint8_t* r, std::uint32_t at, std::uint8_t value) {
        if (!four) {
            r[at] = value;
        } else if (at % 2 == 0) {
            r[at / 2] = static_cast<std::uint8_t>((r[at / 2] & 0x0F) | value << 4);
        } else {
            r[at / 2] = static_cast<std::uint8_t>((r[at / 2] & 0xF0) | value);
        }
    };
    const auto nibble = [](std::uint8_t byte, std::uint32_t i) {
        return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    for (;;) {
        need(2);
        const std::uint8_t count = data[p], code = data[p + 1];
        if (count != 0) {
            checkPixels(count);
            std::uint8_t* r = row();
            if (rgb) {
                need(4);
                for (std::uint32_t i = 0; i < count; ++i)
                    std::memcpy(r + 3 * (x + i), &data[p + 1], 3);
                p += 4;
            } else {
                for (std::uint32_t i = 0; i < count; ++i)
                    putIndex(r, x + i, four ? nibble(code, i) : code);
                p += 2;
            }
            x += count;
            continue;
        }
        p += 2;
        if (code == 0) {
            if (y >= height) Invalid("RLE end of line above the top of the image");
            x = 0;
            ++y;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            need(2);
            const std::uint32_t dx = data[p], dy = data[p + 1];
            p += 2;
            if (dx > width - x) Invalid("RLE delta past the end of a row");
            if (dy > height - y) Invalid("RLE delta above the top of the image");
            x += dx;
            y += dy;
        } else {
            const std::uint32_t n = code;
            const std::size_t bytes = rgb ? 3 * n : four ? (n + 1) / 2 : n;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            need(padded);
            checkPixels(n);
            std::uint8_t* r = row();
            if (rgb) {
                std::memcpy(r + 3 * x, &data[p], bytes);
            } else {
                for (std::uint32_t i = 0; i < n; ++i)
                    putIndex(r, x + i, four ? nibble(data[p + i / 2], i) : data[p + i]);
            }
            p += padded;
            x += n;
        }
    }
}

// What an embedded file must begin with.
void CheckEmbeddedSignature(Compression compression, std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    const std::span<const std::uint8_t> signature =
        compression == Compression::Png ? std::span<const std::uint8_t>(kPng) : kJpeg;
    if (data.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), data.begin()))
        Invalid(compression == Compression::Png ? "embedded data is not a PNG file"
                                                : "embedded data is not a JPEG file");
}

} // namespace

std::uint32_t RowStride(std::int32_t width, std::uint16_t bitsPerPixel) {
    if (width <= 0) return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    const std::uint64_t bytes = (bits + 31) / 32 * 4;
    return bytes > UINT32_MAX ? 0 : static_cast<std::uint32_t>(bytes);
}

bool HasBmpSignature(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 2 && firstBytes[0] == 'B' && firstBytes[1] == 'M';
}

// The checks read `head` and measure against fileSize: a claim past the end of the file is
// truncation; one inside the file but past `head` breaks the caller's promise and is refused
// all the same, so that nothing is ever read past `head`.
BmpLayout ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                        const DecodeLimits& limits) {
    if (head.size() > fileSize) fileSize = head.size();
    const auto require = [&](std::uint64_t end, const char* reason) {
        if (end > fileSize) Invalid(reason);
        if (end > head.size()) Invalid("headers beyond the bytes read");
    };
    if (fileSize == 0) Invalid("empty file");
    require(1, "empty file");
    if (head[0] != 'B' || (head.size() > 1 && head[1] != 'M')) Invalid("wrong signature");
    require(kFileHeaderSize, "truncated file header");
    const std::uint32_t dataOffset = U32(head, 10);

    require(kFileHeaderSize + 4, "truncated info header");
    const std::uint32_t headerSize = U32(head, kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && !WindowsHeaderSize(headerSize) &&
        !Os2HeaderSize(headerSize))
        Invalid("unsupported info header size");
    require(kFileHeaderSize + headerSize, "truncated info header");

    const Header h = ReadHeader(head);
    const Compression compression = CheckFormat(h);
    CheckDimensions(h, compression, limits);

    BmpLayout layout;
    BmpImage& image = layout.image;
    image.width = static_cast<std::int32_t>(h.width);
    image.height = static_cast<std::int32_t>(std::abs(h.height));
    image.bitsPerPixel = h.bitsPerPixel;
    image.topDown = h.height < 0;
    image.fileCompression = compression;
    const bool embedded = IsEmbedded(compression);
    // An embedded picture is measured as the bitmap it becomes, at most 32 bits a pixel.
    const std::uint32_t stride = RowStride(image.width, embedded ? 32 : image.bitsPerPixel);
    const std::uint64_t rows = static_cast<std::uint64_t>(image.height);
    if (stride == 0 || rows > UINT64_MAX / stride) Invalid("pixel data over the cap");
    CheckPictureSize(std::uint64_t(image.width), rows, stride * rows, limits.maxPixels,
                     limits.maxPixelBytes);
    if (!embedded) image.stride = stride;
    const std::uint64_t pixelBytes = std::uint64_t{image.stride} * rows;

    // Bit fields: a header of 56 bytes or more holds four masks, one of 52 bytes three; those
    // the header does not hold follow it (three, or four for alpha bit fields).
    std::uint64_t tableStart = kFileHeaderSize + headerSize;
    if (compression == Compression::BitFields || compression == Compression::AlphaBitFields) {
        const unsigned masks = compression == Compression::AlphaBitFields ? 4 : 3;
        const unsigned inHeader = headerSize >= kV3HeaderSize   ? 4
                                  : headerSize == kV2HeaderSize ? 3
                                                                : 0;
        const unsigned following = masks > inHeader ? masks - inHeader : 0;
        require(tableStart + 4 * following, "truncated bit fields");
        std::uint32_t mask[4] = {};
        for (unsigned i = 0; i < std::max(masks, inHeader); ++i) {
            const std::size_t at = i < inHeader ? kFileHeaderSize + kInfoHeaderSize + 4 * i
                                                : tableStart + 4 * (i - inHeader);
            mask[i] = U32(head, at);
        }
        image.redMask = mask[0];
        image.greenMask = mask[1];
        image.blueMask = mask[2];
        image.alphaMask = mask[3];
        tableStart += 4 * following;
        CheckMasks(image);
    } else if (image.bitsPerPixel == 16) {
        image.redMask = 0x7C00;
        image.greenMask = 0x03E0;
        image.blueMask = 0x001F;
    } else if (image.bitsPerPixel == 32) {
        image.redMask = 0xFF0000;
        image.greenMask = 0x00FF00;
        image.blueMask = 0x0000FF;
    }

    // The colour table: 4-byte entries, as many as the header says (0: the bit count's range);
    // a core header always has the whole range, in 3-byte entries. Beside direct colours a
    // table of any length may stand and is skipped; an 8-bit picture whose header counts more
    // than 256 colours takes the first 256. Either way the whole table that the header states
    // must lie in the file before the pixel data.
    const std::uint32_t range =
        image.bitsPerPixel >= 1 && image.bitsPerPixel <= 8 ? 1u << image.bitsPerPixel : 0;
    std::uint64_t entries = range; // in the file
    std::uint64_t entrySize = 3;
    if (h.kind != HeaderKind::Core) {
        entrySize = 4;
        if (range != 0 && range < 256 && h.colorsUsed > range)
            Invalid("colour count over the bit count's range");
        if (h.colorsUsed != 0) entries = h.colorsUsed;
    }
    const std::uint64_t used = std::min<std::uint64_t>(entries, range); // read from it
    const std::uint64_t tableEnd = tableStart + entries * entrySize;
    if (tableEnd > fileSize) Invalid("truncated colour table");
    if (dataOffset < tableEnd) Invalid("data offset inside the headers or colour table");
    if (dataOffset > fileSize) Invalid("data offset past the end of the file");
    require(tableEnd, "truncated colour table");

    const std::uint64_t available = fileSize - dataOffset;
    layout.dataOffset = dataOffset;
    if (embedded) {
        const std::uint64_t size = h.sizeImage != 0 ? h.sizeImage : available;
        if (size > limits.maxFileBytes) Invalid("embedded picture over the cap");
        if (size > available) Invalid("truncated embedded picture");
        const std::size_t start = std::min<std::uint64_t>(size, 8);
        require(dataOffset + start, "truncated embedded picture");
        CheckEmbeddedSignature(compression, head.subspan(dataOffset, start));
        layout.dataSize = size;
    } else if (!IsRle(compression)) {
        if (available < pixelBytes) Invalid("truncated pixel data");
        layout.dataSize = pixelBytes;
    } else if (h.sizeImage != 0) {
        if (available < h.sizeImage) Invalid("truncated pixel data");
        layout.dataSize = h.sizeImage;
    } else {
        layout.dataSize = available;
    }

    if (range != 0) {
        image.colorsInFile = static_cast<std::uint32_t>(used);
        image.colors.resize(range);
        for (std::uint64_t i = 0; i < used; ++i) {
            const std::size_t at = static_cast<std::size_t>(tableStart + i * entrySize);
            Rgbq& c = image.colors[static_cast<std::size_t>(i)];
            c.blue = head[at];
            c.green = head[at + 1];
            c.red = head[at + 2];
            c.reserved = entrySize == 4 ? head[at + 3] : 0;
        }
    }
    return layout;
}

void DecodeBmpPixels(const BmpLayout& layout, std::span<const std::uint8_t> data,
                     std::uint8_t* out) {
    if (IsRle(layout.image.fileCompression)) {
        ExpandRle(data, layout.image, out);
    } else {
        CopyRows(data, layout.image, out);
    }
}

void ClearRowPadding(const BmpImage& description, std::uint8_t* rows, std::size_t rowCount) {
    const std::size_t stride = description.stride;
    const std::size_t usedBits =
        static_cast<std::size_t>(description.width) * description.bitsPerPixel;
    const std::size_t fullBytes = usedBits / 8;
    const unsigned restBits = usedBits % 8;
    if (fullBytes == stride) return;
    for (std::size_t row = 0; row < rowCount; ++row) {
        std::uint8_t* dst = rows + row * stride;
        std::size_t clearFrom = fullBytes;
        if (restBits != 0) {
            dst[fullBytes] &= static_cast<std::uint8_t>(0xFF00u >> restBits);
            ++clearFrom;
        }
        std::memset(dst + clearFrom, 0, stride - clearFrom);
    }
}

BmpImage DecodeBmp(std::span<const std::uint8_t> file, const DecodeLimits& limits) {
    BmpLayout layout = ReadBmpLayout(file, file.size(), limits);
    // Everything is known to fit: allocate.
    const std::span<const std::uint8_t> data = file.subspan(
        static_cast<std::size_t>(layout.dataOffset), static_cast<std::size_t>(layout.dataSize));
    BmpImage& image = layout.image;
    if (IsEmbedded(image.fileCompression)) {
        image.embedded.assign(data.begin(), data.end());
        return std::move(image);
    }
    image.pixels.resize(std::size_t(image.stride) * std::size_t(image.height));
    DecodeBmpPixels(layout, data, image.pixels.data());
    return std::move(image);
}

} // namespace bmp

} // namespace ximage3
