// The BMP reader. Everything the file claims is checked against the file's size and the limits
// first; only then is the pixel buffer allocated (zero-filled) and the rows copied or the RLE
// stream expanded, with every write checked against the row and the image.
#include "platform/bmp/BmpImage.h"
#include "platform/bmp/detail/BmpFormat.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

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

void CheckFormat(const Header& h) {
    if (h.planes != 1) Invalid("planes not 1");
    const std::uint16_t bpp = h.bitsPerPixel;
    // OS/2 knows neither 16 nor 32 bits a pixel, nor bit fields: its compression 3 is the
    // Huffman coding of 1-bit pictures and 4 is RLE24, neither of which is read here.
    const bool windows = h.kind == HeaderKind::Windows;
    const bool known =
        bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || (windows && (bpp == 16 || bpp == 32));
    if (!known) Invalid("unsupported bit count");
    if (h.kind == HeaderKind::Os2 && h.compression > static_cast<std::uint32_t>(Compression::Rle4))
        Invalid("unsupported OS/2 compression");
    switch (h.compression) {
    case static_cast<std::uint32_t>(Compression::Rgb):
        return;
    case static_cast<std::uint32_t>(Compression::Rle8):
        if (bpp != 8) Invalid("compression does not fit the bit count");
        return;
    case static_cast<std::uint32_t>(Compression::Rle4):
        if (bpp != 4) Invalid("compression does not fit the bit count");
        return;
    case static_cast<std::uint32_t>(Compression::BitFields):
        if (bpp != 16 && bpp != 32) Invalid("compression does not fit the bit count");
        return;
    default:
        Invalid("unknown compression");
    }
}

void CheckDimensions(const Header& h, const DecodeLimits& limits) {
    if (h.width <= 0) Invalid("width not positive");
    if (h.height == 0) Invalid("height zero");
    if (h.height == INT32_MIN) Invalid("height out of range");
    const bool rle = h.compression == static_cast<std::uint32_t>(Compression::Rle8) ||
                     h.compression == static_cast<std::uint32_t>(Compression::Rle4);
    if (h.height < 0 && rle) Invalid("top-down RLE");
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
void CopyRows(std::span<const std::uint8_t> data, BmpImage& image) {
    const std::size_t stride = image.stride;
    const std::size_t rows = static_cast<std::size_t>(image.height);
    const std::size_t usedBits = static_cast<std::size_t>(image.width) * image.bitsPerPixel;
    const std::size_t fullBytes = usedBits / 8;
    const unsigned restBits = usedBits % 8;
    for (std::size_t fileRow = 0; fileRow < rows; ++fileRow) {
        const std::size_t row = image.topDown ? rows - 1 - fileRow : fileRow;
        std::uint8_t* dst = image.pixels.data() + row * stride;
        std::memcpy(dst, data.data() + fileRow * stride, stride);
        std::size_t clearFrom = fullBytes;
        if (restBits != 0) {
            dst[fullBytes] &= static_cast<std::uint8_t>(0xFF00u >> restBits);
            ++clearFrom;
        }
        std::memset(dst + clearFrom, 0, stride - clearFrom);
    }
}

// Expands an RLE8 or RLE4 stream. The cursor (x, y) counts y from the bottom row; it may rest
// at the end of a row (x == width) and, after the last row's end of line, above the image
// (y == height). Pixels the stream never reaches stay index 0.
void ExpandRle(std::span<const std::uint8_t> data, BmpImage& image) {
    const bool four = image.bitsPerPixel == 4;
    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    std::uint32_t x = 0, y = 0;
    std::size_t p = 0;
    const auto need = [&](std::size_t n) {
        if (data.size() - p < n) Invalid("RLE data ends without an end-of-bitmap code");
    };
    const auto checkPixels = [&](std::uint32_t n) {
        if (y >= height) Invalid("RLE pixels above the top of the image");
        if (n > width - x) Invalid("RLE pixels past the end of a row");
    };
    const auto put = [&](std::uint32_t at, std::uint8_t value) {
        std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.stride;
        if (!four) {
            row[at] = value;
        } else if (at % 2 == 0) {
            row[at / 2] = static_cast<std::uint8_t>((row[at / 2] & 0x0F) | value << 4);
        } else {
            row[at / 2] = static_cast<std::uint8_t>((row[at / 2] & 0xF0) | value);
        }
    };
    for (;;) {
        need(2);
        const std::uint8_t count = data[p], code = data[p + 1];
        p += 2;
        if (count != 0) {
            checkPixels(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t value =
                    !four ? code : static_cast<std::uint8_t>(i % 2 == 0 ? code >> 4 : code & 0x0F);
                put(x + i, value);
            }
            x += count;
        } else if (code == 0) {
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
            const std::size_t bytes = four ? (n + 1) / 2 : n;
            need((bytes + 1) & ~std::size_t{1});
            checkPixels(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t byte = data[p + (four ? i / 2 : i)];
                const std::uint8_t value =
                    !four ? byte : static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
                put(x + i, value);
            }
            p += (bytes + 1) & ~std::size_t{1};
            x += n;
        }
    }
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

BmpImage DecodeBmp(std::span<const std::uint8_t> file, const DecodeLimits& limits) {
    if (file.empty()) Invalid("empty file");
    if (file[0] != 'B' || (file.size() > 1 && file[1] != 'M')) Invalid("wrong signature");
    if (file.size() < kFileHeaderSize) Invalid("truncated file header");
    const std::uint32_t dataOffset = U32(file, 10);

    if (file.size() < kFileHeaderSize + 4) Invalid("truncated info header");
    const std::uint32_t headerSize = U32(file, kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && !WindowsHeaderSize(headerSize) &&
        !Os2HeaderSize(headerSize))
        Invalid("unsupported info header size");
    if (file.size() < kFileHeaderSize + headerSize) Invalid("truncated info header");

    const Header h = ReadHeader(file);
    CheckFormat(h);
    CheckDimensions(h, limits);

    BmpImage image;
    image.width = static_cast<std::int32_t>(h.width);
    image.height = static_cast<std::int32_t>(std::abs(h.height));
    image.bitsPerPixel = h.bitsPerPixel;
    image.topDown = h.height < 0;
    image.fileCompression = static_cast<Compression>(h.compression);
    image.stride = RowStride(image.width, image.bitsPerPixel);
    const std::uint64_t rows = static_cast<std::uint64_t>(image.height);
    if (image.stride == 0 || rows > UINT64_MAX / image.stride ||
        image.stride * rows > limits.maxPixelBytes)
        Invalid("pixel data over the cap");
    const std::uint64_t pixelBytes = image.stride * rows;

    // Bit fields: after a 40-byte header three masks follow it; larger headers hold them.
    std::uint64_t tableStart = kFileHeaderSize + headerSize;
    if (image.fileCompression == Compression::BitFields) {
        if (headerSize == kInfoHeaderSize) {
            if (file.size() < tableStart + 12) Invalid("truncated bit fields");
            image.redMask = U32(file, tableStart);
            image.greenMask = U32(file, tableStart + 4);
            image.blueMask = U32(file, tableStart + 8);
            tableStart += 12;
        } else {
            constexpr std::size_t masks = kFileHeaderSize + kInfoHeaderSize;
            image.redMask = U32(file, masks);
            image.greenMask = U32(file, masks + 4);
            image.blueMask = U32(file, masks + 8);
            if (headerSize >= kV3HeaderSize) image.alphaMask = U32(file, masks + 12);
        }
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
    // a core header always has the whole range, in 3-byte entries. Beside 16, 24 and 32-bit
    // pixels a table of any length may stand and is skipped; an 8-bit picture whose header
    // counts more than 256 colours takes the first 256. Either way the whole table that the
    // header states must lie in the file before the pixel data.
    const std::uint32_t range = image.bitsPerPixel <= 8 ? 1u << image.bitsPerPixel : 0;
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
    if (tableEnd > file.size()) Invalid("truncated colour table");
    if (dataOffset < tableEnd) Invalid("data offset inside the headers or colour table");
    if (dataOffset > file.size()) Invalid("data offset past the end of the file");

    std::span<const std::uint8_t> data = file.subspan(dataOffset);
    const bool rle =
        image.fileCompression == Compression::Rle8 || image.fileCompression == Compression::Rle4;
    if (!rle) {
        if (data.size() < pixelBytes) Invalid("truncated pixel data");
        data = data.first(static_cast<std::size_t>(pixelBytes));
    } else if (h.sizeImage != 0) {
        if (data.size() < h.sizeImage) Invalid("truncated pixel data");
        data = data.first(h.sizeImage);
    }

    // Everything is known to fit: allocate.
    if (range != 0) {
        image.colorsInFile = static_cast<std::uint32_t>(used);
        image.colors.resize(range);
        for (std::uint64_t i = 0; i < used; ++i) {
            const std::size_t at = static_cast<std::size_t>(tableStart + i * entrySize);
            Rgbq& c = image.colors[static_cast<std::size_t>(i)];
            c.blue = file[at];
            c.green = file[at + 1];
            c.red = file[at + 2];
            c.reserved = entrySize == 4 ? file[at + 3] : 0;
        }
    }
    image.pixels.assign(static_cast<std::size_t>(pixelBytes), 0);
    if (rle) {
        ExpandRle(data, image);
    } else {
        CopyRows(data, image);
    }
    return image;
}

} // namespace bmp
