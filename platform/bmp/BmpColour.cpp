// The colours of decoded pixels: one pixel (ColorAt) or whole rows of direct colours
// (DirectRowsToBgr), which agree at every pixel. The rows are converted by a loop chosen once
// for the picture's layout, with each channel's shift and widening worked out before it.
#include "platform/bmp/BmpImage.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ximage3 {

namespace bmp {
namespace {

// Widens a channel of `bits` bits to 8 by repeating its bits, or narrows it to its top 8.
std::uint8_t Widen(std::uint32_t value, int bits) {
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    std::uint32_t result = 0;
    int filled = 0;
    while (filled < 8) {
        result = result << bits | value;
        filled += bits;
    }
    return static_cast<std::uint8_t>(result >> (filled - 8));
}

// One channel of a masked pixel: its top 8 bits (at most) shifted down, then widened through a
// table, so that the loop does a shift, a mask and a load whatever the channel's width.
struct ChannelReader {
    explicit ChannelReader(std::uint32_t mask) {
        if (mask == 0) {
            table.fill(255); // no alpha channel: opaque
            return;
        }
        const int bits = std::popcount(mask);
        const int kept = bits >= 8 ? 8 : bits;
        shift = std::countr_zero(mask) + bits - kept;
        low = (1u << kept) - 1;
        for (std::uint32_t v = 0; v <= low; ++v)
            table[v] = bits >= 8 ? static_cast<std::uint8_t>(v) : Widen(v, bits);
    }
    std::uint8_t operator()(std::uint32_t pixel) const { return table[(pixel >> shift) & low]; }

    int shift = 0;
    std::uint32_t low = 0;
    std::array<std::uint8_t, 256> table{};
};

// 64-bit channels: s2.13 fixed point in linear light. Colours are clamped to 0 .. 1 and go
// through the sRGB transfer curve, alpha is clamped and scaled as it is.
constexpr int kOne = 8192;

struct LinearTables {
    std::array<std::uint8_t, kOne + 1> colour{};
    std::array<std::uint8_t, kOne + 1> alpha{};
    LinearTables() {
        for (int v = 0; v <= kOne; ++v) {
            const double linear = double(v) / kOne;
            const double encoded =
                linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            colour[v] = static_cast<std::uint8_t>(std::lround(encoded * 255));
            alpha[v] = static_cast<std::uint8_t>((v * 255 + kOne / 2) / kOne);
        }
    }
};

const LinearTables& Linear() {
    static const LinearTables tables;
    return tables;
}

int Clamped(const std::uint8_t* word) {
    const auto v = static_cast<std::int16_t>(word[0] | word[1] << 8);
    return v < 0 ? 0 : v > kOne ? kOne : v;
}

std::uint32_t Word(const std::uint8_t* p, int bytes) {
    std::uint32_t v = p[0] | std::uint32_t{p[1]} << 8;
    if (bytes == 4) v |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return v;
}

// The byte of a 32-bit pixel that a mask of one whole byte selects, or -1.
int ByteOf(std::uint32_t mask) {
    for (int i = 0; i < 4; ++i)
        if (mask == 0xFFu << (8 * i)) return i;
    return -1;
}

template <int OutBytes>
void Convert64(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    const LinearTables& t = Linear();
    for (std::size_t x = 0; x < width; ++x, in += 8, out += OutBytes) {
        out[0] = t.colour[Clamped(in)];
        out[1] = t.colour[Clamped(in + 2)];
        out[2] = t.colour[Clamped(in + 4)];
        if constexpr (OutBytes == 4) out[3] = t.alpha[Clamped(in + 6)];
    }
}

template <int OutBytes>
void ConvertBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t width, int b, int g, int r,
                  int a) {
    for (std::size_t x = 0; x < width; ++x, in += 4, out += OutBytes) {
        out[0] = in[b];
        out[1] = in[g];
        out[2] = in[r];
        if constexpr (OutBytes == 4) out[3] = a < 0 ? 255 : in[a];
    }
}

// The common 32-bit layout, blue, green, red and a fourth byte, with the offsets known to the
// compiler, which can then move several pixels at a time.
template <int OutBytes, bool Alpha>
void ConvertBgrx(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
    if constexpr (OutBytes == 4 && Alpha) {
        std::memcpy(out, in, width * 4);
    } else {
        for (std::size_t x = 0; x < width; ++x, in += 4, out += OutBytes) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if constexpr (OutBytes == 4) out[3] = Alpha ? in[3] : 255;
        }
    }
}

template <int InBytes, int OutBytes>
void ConvertMasked(const std::uint8_t* in, std::uint8_t* out, std::size_t width,
                   const ChannelReader* c) {
    for (std::size_t x = 0; x < width; ++x, in += InBytes, out += OutBytes) {
        const std::uint32_t pixel = Word(in, InBytes);
        out[0] = c[0](pixel);
        out[1] = c[1](pixel);
        out[2] = c[2](pixel);
        if constexpr (OutBytes == 4) out[3] = c[3](pixel);
    }
}

// 16-bit pixels through a table of every value's colour, blue in the lowest byte: one load a
// pixel whatever the masks.
template <int OutBytes>
void Convert16(const std::uint8_t* in, std::uint8_t* out, std::size_t width,
               const std::uint32_t* table) {
    for (std::size_t x = 0; x < width; ++x, in += 2, out += OutBytes) {
        const std::uint32_t c = table[in[0] | in[1] << 8];
        out[0] = static_cast<std::uint8_t>(c);
        out[1] = static_cast<std::uint8_t>(c >> 8);
        out[2] = static_cast<std::uint8_t>(c >> 16);
        if constexpr (OutBytes == 4) out[3] = static_cast<std::uint8_t>(c >> 24);
    }
}

// Each row by the loop for the picture's layout: `convert(in, out)` for one row.
template <int OutBytes, class Convert>
void EachRow(const BmpImage& image, const std::uint8_t* in, std::size_t rowCount, std::uint8_t* out,
             std::ptrdiff_t outStep, std::size_t outRowBytes, Convert convert) {
    const std::size_t used = static_cast<std::size_t>(image.width) * OutBytes;
    for (std::size_t row = 0; row < rowCount; ++row, in += image.stride, out += outStep) {
        convert(in, out);
        std::memset(out + used, 0, outRowBytes - used);
    }
}

template <int OutBytes>
void ConvertRows(const BmpImage& image, const std::uint8_t* in, std::size_t rowCount,
                 std::uint8_t* out, std::ptrdiff_t outStep, std::size_t outRowBytes) {
    const std::size_t width = static_cast<std::size_t>(image.width);
    const auto each = [&](auto convert) {
        EachRow<OutBytes>(image, in, rowCount, out, outStep, outRowBytes, convert);
    };
    if (image.bitsPerPixel == 64)
        return each(
            [&](const std::uint8_t* i, std::uint8_t* o) { Convert64<OutBytes>(i, o, width); });

    const int b = ByteOf(image.blueMask), g = ByteOf(image.greenMask), r = ByteOf(image.redMask),
              a = image.alphaMask == 0 ? -1 : ByteOf(image.alphaMask);
    if (image.bitsPerPixel == 32 && b == 0 && g == 1 && r == 2 && a == 3)
        return each([&](const std::uint8_t* i, std::uint8_t* o) {
            ConvertBgrx<OutBytes, true>(i, o, width);
        });
    if (image.bitsPerPixel == 32 && b == 0 && g == 1 && r == 2 && !image.alphaMask)
        return each([&](const std::uint8_t* i, std::uint8_t* o) {
            ConvertBgrx<OutBytes, false>(i, o, width);
        });
    if (image.bitsPerPixel == 32 && b >= 0 && g >= 0 && r >= 0 && (a >= 0 || !image.alphaMask))
        return each([&](const std::uint8_t* i, std::uint8_t* o) {
            ConvertBytes<OutBytes>(i, o, width, b, g, r, a);
        });

    const ChannelReader channels[4] = {ChannelReader(image.blueMask),
                                       ChannelReader(image.greenMask), ChannelReader(image.redMask),
                                       ChannelReader(image.alphaMask)};
    if (image.bitsPerPixel == 32)
        return each([&](const std::uint8_t* i, std::uint8_t* o) {
            ConvertMasked<4, OutBytes>(i, o, width, channels);
        });
    // The table costs 65536 conversions: worth it from a few thousand pixels on.
    if (rowCount * width < 4096)
        return each([&](const std::uint8_t* i, std::uint8_t* o) {
            ConvertMasked<2, OutBytes>(i, o, width, channels);
        });
    std::vector<std::uint32_t> table(65536);
    for (std::uint32_t v = 0; v < table.size(); ++v)
        table[v] = channels[0](v) | std::uint32_t{channels[1](v)} << 8 |
                   std::uint32_t{channels[2](v)} << 16 | std::uint32_t{channels[3](v)} << 24;
    each([&](const std::uint8_t* i, std::uint8_t* o) {
        Convert16<OutBytes>(i, o, width, table.data());
    });
}

} // namespace

void DirectRowsToBgr(const BmpImage& description, const std::uint8_t* in, std::size_t rowCount,
                     std::uint8_t* out, std::ptrdiff_t outStep, std::size_t outRowBytes,
                     int outBytesPerPixel) {
    if (outBytesPerPixel == 4)
        ConvertRows<4>(description, in, rowCount, out, outStep, outRowBytes);
    else
        ConvertRows<3>(description, in, rowCount, out, outStep, outRowBytes);
}

Rgba ColorAt(const BmpImage& image, std::int32_t x, std::int32_t row) {
    const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(row) * image.stride;
    const std::size_t ux = static_cast<std::size_t>(x);
    const auto indexed = [&](std::uint32_t index) {
        if (index >= image.colors.size()) return Rgba{0, 0, 0, 255};
        const Rgbq& c = image.colors[index];
        return Rgba{c.red, c.green, c.blue, 255};
    };
    switch (image.bitsPerPixel) {
    case 1:
        return indexed(p[ux / 8] >> (7 - ux % 8) & 1);
    case 2:
        return indexed(p[ux / 4] >> (6 - 2 * (ux % 4)) & 3);
    case 4:
        return indexed(ux % 2 == 0 ? p[ux / 2] >> 4 : p[ux / 2] & 0x0F);
    case 8:
        return indexed(p[ux]);
    case 24:
        return Rgba{p[ux * 3 + 2], p[ux * 3 + 1], p[ux * 3], 255};
    default:
        break;
    }
    if (image.bitsPerPixel == 64) {
        const LinearTables& t = Linear();
        const std::uint8_t* q = p + ux * 8;
        return Rgba{t.colour[Clamped(q + 4)], t.colour[Clamped(q + 2)], t.colour[Clamped(q)],
                    t.alpha[Clamped(q + 6)]};
    }
    const std::uint32_t pixel = Word(p + ux * (image.bitsPerPixel / 8), image.bitsPerPixel / 8);
    const auto channel = [&](std::uint32_t mask) -> std::uint8_t {
        if (mask == 0) return 255;
        return Widen((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
    };
    return Rgba{channel(image.redMask), channel(image.greenMask), channel(image.blueMask),
                channel(image.alphaMask)};
}

} // namespace bmp

} // namespace ximage3
