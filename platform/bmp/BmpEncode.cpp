// The BMP writer.
#include "platform/bmp/BmpImage.h"
#include "platform/bmp/detail/BmpFormat.h"

#include <bit>
#include <cstring>

namespace ximage3 {

namespace bmp {
namespace {

[[noreturn]] void Invalid(const char* reason) {
    throw EInvalidGraphic(reason);
}

// Appends the low 16 bits byte by byte, low byte first, so the file is little-endian whatever the
// host's byte order; 0x1234 goes out as 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Meaningful for 16 and 32 bits only. These masks are what a reader assumes when the header says
// uncompressed, so an image that has them needs no masks in its file; any alpha mask rules that
// out.
bool DefaultMasks(const BmpImage& image) {
    if (image.alphaMask != 0) return false;
    if (image.bitsPerPixel == 16)
        return image.redMask == 0x7C00 && image.greenMask == 0x03E0 && image.blueMask == 0x001F;
    return image.redMask == 0xFF0000 && image.greenMask == 0x00FF00 && image.blueMask == 0x0000FF;
}

// Runs before any output is built, and its order matters: the bit count and dimensions are settled
// before RowStride is called, and the stride is known to be non-zero before it divides the buffer
// size.
void CheckImage(const BmpImage& image) {
    const std::uint16_t bpp = image.bitsPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 &&
        bpp != 64)
        Invalid("unsupported bit count");
    if (image.width <= 0 || image.height <= 0) Invalid("dimensions not positive");
    if (image.stride == 0 || image.stride != RowStride(image.width, bpp))
        Invalid("stride does not fit the width");
    // Dividing the buffer size avoids a stride * height product that could wrap; the remainder
    // test then refuses a partial last row.
    if (image.pixels.size() / image.stride != static_cast<std::uint32_t>(image.height) ||
        image.pixels.size() % image.stride != 0)
        Invalid("pixel buffer size does not fit the dimensions");
    // Leaves room for everything before the pixels, at most 14 + 40 + 256 * 4 = 1078 bytes, so the
    // 32-bit file size below cannot wrap.
    if (image.pixels.size() > UINT32_MAX - 2048) Invalid("picture too large for a file");
    if (bpp <= 8) {
        if (image.colors.empty() || image.colors.size() > (1u << bpp))
            Invalid("colour table size does not fit the bit count");
    }
    if (bpp == 64 && (image.redMask | image.greenMask | image.blueMask | image.alphaMask) != 0)
        Invalid("masks not valid");
    if (bpp == 16 || bpp == 32) {
        const std::uint32_t r = image.redMask, g = image.greenMask, b = image.blueMask,
                            a = image.alphaMask;
        if (!ContiguousMask(r) || !ContiguousMask(g) || !ContiguousMask(b) ||
            (a != 0 && !ContiguousMask(a)) || (r & g) || (r & b) || (g & b) || (a & (r | g | b)) ||
            (bpp == 16 && ((r | g | b | a) & 0xFFFF0000u)))
            Invalid("masks not valid");
    }
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const BmpImage& image) {
    CheckImage(image);
    const std::uint16_t bpp = image.bitsPerPixel;
    // Masks without alpha keep the 40-byte header and follow it as 12 extra bytes (pixels at 66);
    // with alpha they belong to the 56-byte header (pixels at 70).
    const bool masked = (bpp == 16 || bpp == 32) && !DefaultMasks(image);
    const std::uint32_t headerSize =
        masked && image.alphaMask != 0 ? kV3HeaderSize : kInfoHeaderSize;
    const std::uint32_t maskBytes = masked && headerSize == kInfoHeaderSize ? 12 : 0;
    const std::uint32_t entries = bpp <= 8 ? static_cast<std::uint32_t>(image.colors.size()) : 0;
    const std::uint32_t dataOffset =
        static_cast<std::uint32_t>(kFileHeaderSize) + headerSize + maskBytes + entries * 4;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(image.pixels.size());

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(dataOffset) + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + pixelBytes);
    Put32(out, 0); // reserved
    Put32(out, dataOffset);

    Put32(out, headerSize);
    Put32(out, static_cast<std::uint32_t>(image.width));
    Put32(out, static_cast<std::uint32_t>(image.height)); // positive: bottom-up
    Put16(out, 1);                                        // planes
    Put16(out, bpp);
    Put32(out, static_cast<std::uint32_t>(masked ? Compression::BitFields : Compression::Rgb));
    Put32(out, pixelBytes);
    Put32(out, 0); // horizontal resolution: unspecified
    Put32(out, 0); // vertical resolution: unspecified
    Put32(out, entries);
    Put32(out, 0); // all colours important
    // Both layouts put the masks at file offset 54, so one sequence serves both; only the larger
    // header has the fourth field.
    if (masked) {
        Put32(out, image.redMask);
        Put32(out, image.greenMask);
        Put32(out, image.blueMask);
        if (headerSize == kV3HeaderSize) Put32(out, image.alphaMask);
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        const Rgbq& c = image.colors[i];
        out.insert(out.end(), {c.blue, c.green, c.red, c.reserved});
    }

    // Rows as they are, with every bit after a row's last pixel written as zero.
    const std::size_t usedBits = static_cast<std::size_t>(image.width) * bpp;
    const std::size_t fullBytes = usedBits / 8;
    const unsigned restBits = usedBits % 8;
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::uint8_t* src =
            image.pixels.data() + static_cast<std::size_t>(row) * image.stride;
        const std::size_t start = out.size();
        out.insert(out.end(), src, src + image.stride);
        // Taken after the insert, since growing the vector may move its bytes.
        std::uint8_t* dst = out.data() + start;
        std::size_t clearFrom = fullBytes;
        if (restBits != 0) {
            // Keeps the row's leading pixels in its last, partly used byte. With 3 bits left over,
            // 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 keeps the top three bits.
            dst[fullBytes] &= static_cast<std::uint8_t>(0xFF00u >> restBits);
            ++clearFrom;
        }
        // Never runs past the row, because the checked stride is the used bits rounded up; the
        // length is zero when pixels fill the row, as with 32 one-bit pixels.
        std::memset(dst + clearFrom, 0, image.stride - clearFrom);
    }
    return out;
}

} // namespace bmp

} // namespace ximage3
