#include "platform/imaging/PngCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/detail/RowProgress.h"
#include "platform/imaging/detail/TruncatedRows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <spng.h>
#include <string>

namespace ximage3 {

namespace imaging {

namespace {

using detail::RowProgress;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Chunks other than IDAT that the reader keeps in memory (text, ICC profiles...) at most this
// large each and all together: far beyond real files, far below the pixel limit.
constexpr std::size_t kChunkCacheBytes = 64u << 20;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

void Check(int status, const char* what) {
    if (status == 0) return;
    if (status == SPNG_EOI) Fail(std::string(what) + ": the file ends early");
    Fail(std::string(what) + ": " + spng_strerror(status));
}

// What spng says when the file's data stops before the picture's rows do.
bool EndsEarly(int status) {
    return status == SPNG_IO_EOF || status == SPNG_EOF || status == SPNG_EIDAT_STREAM ||
           status == SPNG_EIDAT_TOO_SHORT;
}

// A file that stops inside an IDAT chunk, with that chunk closed where the file stops (its
// length that of the bytes there, its CRC left zero), so that spng decodes the rows they hold;
// empty when the file does not stop inside an IDAT chunk. spng takes no chunk that is not all
// there.
std::vector<std::uint8_t> ClosedLastIdat(std::span<const std::uint8_t> file) {
    auto big32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
               std::uint32_t(file[at + 2]) << 8 | std::uint32_t(file[at + 3]);
    };
    std::size_t at = kSignature.size();
    while (at + 8 <= file.size()) {
        const std::uint64_t end = std::uint64_t(at) + 12 + big32(at);
        if (end <= file.size()) {
            at = std::size_t(end);
            continue;
        }
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) != 0) return {};
        const std::size_t length = file.size() - at - 8;
        std::vector<std::uint8_t> closed(file.begin(), file.end());
        closed[at] = std::uint8_t(length >> 24), closed[at + 1] = std::uint8_t(length >> 16);
        closed[at + 2] = std::uint8_t(length >> 8), closed[at + 3] = std::uint8_t(length);
        closed.insert(closed.end(), 4, 0); // a CRC the reader is told not to check
        return closed;
    }
    return {};
}

// The rows an interlaced file stores, over its seven passes (empty passes store none).
std::uint64_t Adam7Rows(std::uint32_t width, std::uint32_t height) {
    constexpr int x0[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (width > std::uint32_t(x0[pass]) && height > std::uint32_t(y0[pass]))
            rows += (height - y0[pass] + dy[pass] - 1) / dy[pass];
    return rows;
}

int Channels(int colorType) {
    switch (colorType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return 1;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    case SPNG_COLOR_TYPE_INDEXED:
        return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    default:
        return 4;
    }
}

// A 16-bit sample rounded to the nearest 8-bit one.
inline std::uint8_t To8(std::uint16_t sample) {
    return std::uint8_t((std::uint32_t(sample) * 255 + 32767) / 65535);
}

// Samples of fewer than 8 bits, most significant first, unpacked to a byte each and scaled by
// `scale` (1 keeps indexes, 255 / (2^bits - 1) makes 8-bit greys).
void UnpackRow(const std::uint8_t* from, std::uint8_t* to, int width, int bits, int scale) {
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const int bit = x * bits;
        const int sample = (from[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
        to[x] = std::uint8_t(sample * scale);
    }
}

// How a file's samples become the picture: decoded by spng straight into the picture's rows in
// `spngFormat`, or into a buffer of the file's own samples (`raw`) that Convert then turns into
// the picture.
struct Plan {
    Layout layout = Layout::Rgb24;
    int spngFormat = SPNG_FMT_PNG;
    int flags = 0;
    bool raw = false;
};

Plan PlanFor(const spng_ihdr& ihdr, bool hasTrns) {
    const int type = ihdr.color_type;
    const bool eight = ihdr.bit_depth == 8;
    if (type == SPNG_COLOR_TYPE_INDEXED) return {Layout::Indexed8, SPNG_FMT_PNG, 0, !eight};
    if (type == SPNG_COLOR_TYPE_GRAYSCALE && !hasTrns)
        return {Layout::Indexed8, SPNG_FMT_PNG, 0, !eight};
    if (type == SPNG_COLOR_TYPE_TRUECOLOR && eight && !hasTrns)
        return {Layout::Rgb24, SPNG_FMT_RGB8, 0, false};
    if (type == SPNG_COLOR_TYPE_TRUECOLOR && eight)
        return {Layout::Rgba32, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, false};
    if (type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && eight)
        return {Layout::Rgba32, SPNG_FMT_RGBA8, 0, false};
    const bool opaque = type == SPNG_COLOR_TYPE_TRUECOLOR && !hasTrns;
    return {opaque ? Layout::Rgb24 : Layout::Rgba32, SPNG_FMT_PNG, 0, true};
}

// The file's samples (`raw`, host-endian at 16 bits) as the picture's pixels.
void Convert(const std::vector<std::uint8_t>& raw, std::size_t rawStride, const spng_ihdr& ihdr,
             const spng_trns* trns, DecodedImage& image) {
    const int width = image.width;
    const int bits = ihdr.bit_depth;
    const int type = ihdr.color_type;
    std::vector<std::uint8_t> samples(bits < 8 && trns ? std::size_t(width) : 0);
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* from = raw.data() + std::size_t(top) * rawStride;
        std::uint8_t* to = image.Row(top);
        if (bits < 8) {
            const int scale = type == SPNG_COLOR_TYPE_INDEXED ? 1 : 255 / ((1 << bits) - 1);
            if (!trns) {
                UnpackRow(from, to, width, bits, scale);
                continue;
            }
            // Grey with a tRNS grey: compared at the file's depth, before scaling.
            UnpackRow(from, samples.data(), width, bits, 1);
            for (int x = 0; x < width; ++x) {
                const std::uint8_t g = samples[x];
                const std::uint8_t grey = std::uint8_t(g * scale);
                to[4 * x] = to[4 * x + 1] = to[4 * x + 2] = grey;
                to[4 * x + 3] = g == trns->gray ? 0 : 255;
            }
            continue;
        }
        if (bits == 8) {
            // Grey (+ tRNS) or grey with alpha: the 8-bit cases spng does not give as RGBA.
            const int channels = Channels(type);
            for (int x = 0; x < width; ++x, from += channels, to += 4) {
                to[0] = to[1] = to[2] = from[0];
                to[3] = channels == 2 ? from[1] : from[0] == trns->gray ? 0 : 255;
            }
            continue;
        }
        const auto* wide = reinterpret_cast<const std::uint16_t*>(from);
        switch (type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            if (!trns) {
                for (int x = 0; x < width; ++x) to[x] = To8(wide[x]);
                break;
            }
            for (int x = 0; x < width; ++x, to += 4) {
                to[0] = to[1] = to[2] = To8(wide[x]);
                to[3] = wide[x] == trns->gray ? 0 : 255;
            }
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            for (int x = 0; x < width; ++x, wide += 2, to += 4) {
                to[0] = to[1] = to[2] = To8(wide[0]);
                to[3] = To8(wide[1]);
            }
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR:
            if (!trns) {
                for (int x = 0; x < 3 * width; ++x) to[x] = To8(wide[x]);
                break;
            }
            for (int x = 0; x < width; ++x, wide += 3, to += 4) {
                for (int c = 0; c < 3; ++c) to[c] = To8(wide[c]);
                const bool key =
                    wide[0] == trns->red && wide[1] == trns->green && wide[2] == trns->blue;
                to[3] = key ? 0 : 255;
            }
            break;
        default:
            for (int x = 0; x < 4 * width; ++x) to[x] = To8(wide[x]);
            break;
        }
    }
}

std::vector<PaletteEntry> Greys() {
    std::vector<PaletteEntry> greys(256);
    for (int g = 0; g < 256; ++g)
        greys[g] = {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255};
    return greys;
}

} // namespace

bool HasPngSignature(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), firstBytes.begin());
}

DecodedImage DecodePng(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                       const ProgressFn& progress) {
    if (!HasPngSignature(file)) Fail("no PNG signature");
    if (file.size() > limits.maxFileBytes) Fail("the file is larger than the limit");
    std::vector<std::uint8_t> closed;
    if (limits.readTruncated) closed = ClosedLastIdat(file);
    if (!closed.empty()) file = closed;
    // Every IDAT chunk's CRC guards the compressed bytes already; zlib's Adler-32 over the
    // inflated rows would check the same bytes a second time, for about 3 % of the decoding.
    Context ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx) throw std::bad_alloc();
    spng_ctx* c = ctx.get();
    const auto side = std::uint32_t(std::max(limits.maxDimension, 1));
    const std::size_t chunkCap = std::min<std::size_t>(kChunkCacheBytes, limits.maxFileBytes);
    Check(spng_set_image_limits(c, side, side), "limits");
    Check(spng_set_chunk_limits(c, chunkCap, chunkCap), "limits");
    // A CRC error in a critical chunk is an error (spng's default); in an ancillary chunk the
    // chunk is dropped, as it is one we ignore anyway.
    // A file closed where it was cut has no CRC for its last chunk; spng checks the CRCs of
    // all critical chunks or of none, so such a file is read without.
    Check(spng_set_crc_action(c, closed.empty() ? SPNG_CRC_ERROR : SPNG_CRC_USE, SPNG_CRC_DISCARD),
          "CRC checking");
    Check(spng_set_png_buffer(c, file.data(), file.size()), "reading");

    spng_ihdr ihdr{};
    Check(spng_get_ihdr(c, &ihdr), "IHDR");
    spng_trns trns{};
    const int trnsStatus = spng_get_trns(c, &trns);
    if (trnsStatus != 0 && trnsStatus != SPNG_ECHUNKAVAIL) Check(trnsStatus, "tRNS");
    const bool hasTrns = trnsStatus == 0;

    DecodedImage image;
    image.width = int(ihdr.width);
    image.height = int(ihdr.height);
    // tRNS of a palette picture goes into its palette; of the others it is a key colour.
    const bool keyColour = hasTrns && ihdr.color_type != SPNG_COLOR_TYPE_INDEXED;
    const Plan plan = PlanFor(ihdr, keyColour);
    image.layout = plan.layout;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte{};
        Check(spng_get_plte(c, &plte), "PLTE");
        if (plte.n_entries == 0 || plte.n_entries > 256) Fail("PLTE: no colours");
        image.palette.resize(plte.n_entries);
        for (std::uint32_t i = 0; i < plte.n_entries; ++i)
            image.palette[i] = {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue,
                                255};
        if (hasTrns) {
            const std::uint32_t n = std::min(trns.n_type3_entries, plte.n_entries);
            int transparent = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                image.palette[i].alpha = trns.type3_alpha[i];
                if (trns.type3_alpha[i] == 0) transparent++, image.transparentIndex = int(i);
            }
            if (transparent != 1) image.transparentIndex = -1;
        }
    } else if (image.layout == Layout::Indexed8) {
        image.palette = Greys();
    }

    // Sizes before allocation: the picture, and the file's samples where they go first.
    const std::uint64_t pixelBytes =
        std::uint64_t(ihdr.width) * ihdr.height * std::uint64_t(BytesPerPixel(image.layout));
    const std::uint64_t rawStride =
        (std::uint64_t(ihdr.width) * Channels(ihdr.color_type) * ihdr.bit_depth + 7) / 8;
    const std::uint64_t rawBytes = plan.raw ? rawStride * ihdr.height : 0;
    if (pixelBytes + rawBytes > limits.maxPixelBytes)
        Fail("the picture is larger than the limit: " + std::to_string(ihdr.width) + " x " +
             std::to_string(ihdr.height));

    std::size_t rowBytes = 0;
    Check(spng_decoded_image_size(c, plan.spngFormat, &rowBytes), "decoding");
    rowBytes /= ihdr.height;
    // Rows arrive in order only without interlacing: only then is a file cut short a picture
    // whose top is all there.
    const bool readTruncated = limits.readTruncated && !ihdr.interlace_method;
    const int started =
        spng_decode_image(c, nullptr, 0, plan.spngFormat, plan.flags | SPNG_DECODE_PROGRESSIVE);
    bool cutShort = readTruncated && EndsEarly(started); // before the first row
    if (!cutShort) Check(started, "decoding");

    image.pixels.resize(std::size_t(pixelBytes));
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(rawBytes));
    std::uint8_t* target = plan.raw ? raw.data() : image.pixels.data();
    const std::size_t targetStride = plan.raw ? std::size_t(rawStride) : image.Stride();
    if (rowBytes != targetStride) Fail("decoding: unexpected row size");

    RowProgress rows(progress,
                     ihdr.interlace_method ? Adam7Rows(ihdr.width, ihdr.height) : ihdr.height);
    rows.Start(); // the pixels' memory, first touched, takes a while for a photo
    int rowsRead = 0;
    while (!cutShort) {
        spng_row_info info{};
        const int where = spng_get_row_info(c, &info);
        if (readTruncated && EndsEarly(where)) {
            cutShort = true;
            break;
        }
        Check(where, "decoding");
        const int status =
            spng_decode_row(c, target + std::size_t(info.row_num) * targetStride, targetStride);
        if (readTruncated && EndsEarly(status)) {
            cutShort = true;
            break;
        }
        rows.RowDone();
        ++rowsRead;
        if (status == SPNG_EOI) break;
        Check(status, "IDAT");
    }
    // The chunks after the pixels, up to IEND: a file without it is truncated (a truncated file
    // being read as far as it goes has all its rows: nothing is missing from the picture).
    const int after = cutShort ? 0 : spng_decode_chunks(c);
    if (!(readTruncated && EndsEarly(after))) Check(after, "after IDAT");

    if (plan.raw) Convert(raw, targetStride, ihdr, keyColour ? &trns : nullptr, image);
    if (cutShort) detail::MarkTruncated(image, rowsRead);
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
        const auto highest = *std::max_element(image.pixels.begin(), image.pixels.end());
        if (highest >= image.palette.size()) Fail("a pixel's index is outside the palette");
    }
    return image;
}

namespace {

struct Buffer {
    void operator()(void* p) const { std::free(p); }
};

int PaletteBits(std::size_t entries) {
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

void PackRow(const std::uint8_t* from, std::uint8_t* to, int width, int bits) {
    const std::size_t bytes = (std::size_t(width) * bits + 7) / 8;
    std::memset(to, 0, bytes);
    for (int x = 0; x < width; ++x) {
        const int bit = x * bits;
        to[bit >> 3] |= std::uint8_t(from[x] << (8 - bits - (bit & 7)));
    }
}

void CheckEncode(int status, const char* what) {
    if (status != 0)
        throw EInvalidGraphicOperation(std::string("Cannot write the PNG picture: ") + what + ": " +
                                       spng_strerror(status));
}

} // namespace

std::vector<std::uint8_t> EncodePng(const DecodedImage& image, const ProgressFn& progress) {
    CheckDecodedImage(image);
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw std::bad_alloc();
    spng_ctx* c = ctx.get();
    CheckEncode(spng_set_option(c, SPNG_ENCODE_TO_BUFFER, 1), "options");
    CheckEncode(spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, 6), "options");

    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(image.width);
    ihdr.height = std::uint32_t(image.height);
    ihdr.bit_depth = 8;
    const bool indexed = image.layout == Layout::Indexed8;
    if (indexed) {
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
        ihdr.bit_depth = std::uint8_t(PaletteBits(image.palette.size()));
        spng_plte plte{};
        plte.n_entries = std::uint32_t(image.palette.size());
        spng_trns trns{};
        for (std::size_t i = 0; i < image.palette.size(); ++i) {
            const PaletteEntry& e = image.palette[i];
            plte.entries[i] = {e.red, e.green, e.blue, 255};
            const std::uint8_t alpha = int(i) == image.transparentIndex ? 0 : e.alpha;
            trns.type3_alpha[i] = alpha;
            if (alpha != 255) trns.n_type3_entries = std::uint32_t(i + 1);
        }
        CheckEncode(spng_set_ihdr(c, &ihdr), "IHDR");
        CheckEncode(spng_set_plte(c, &plte), "PLTE");
        if (trns.n_type3_entries) CheckEncode(spng_set_trns(c, &trns), "tRNS");
    } else {
        ihdr.color_type = image.layout == Layout::Rgb24 ? SPNG_COLOR_TYPE_TRUECOLOR
                                                        : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        CheckEncode(spng_set_ihdr(c, &ihdr), "IHDR");
    }
    CheckEncode(spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG,
                                  SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
                "encoding");

    const int bits = indexed ? ihdr.bit_depth : 8;
    std::vector<std::uint8_t> packed(bits < 8 ? (std::size_t(image.width) * bits + 7) / 8 : 0);
    const std::size_t rowBytes = bits < 8 ? packed.size() : image.Stride();
    RowProgress rows(progress, std::uint64_t(image.height));
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* row = image.Row(top);
        if (bits < 8) {
            PackRow(row, packed.data(), image.width, bits);
            row = packed.data();
        }
        const int status = spng_encode_row(c, row, rowBytes);
        rows.RowDone();
        if (status == SPNG_EOI) break;
        CheckEncode(status, "encoding");
    }

    std::size_t size = 0;
    int status = 0;
    std::unique_ptr<void, Buffer> png(spng_get_png_buffer(c, &size, &status));
    CheckEncode(status, "encoding");
    if (!png) CheckEncode(SPNG_EINTERNAL, "encoding");
    const auto* bytes = static_cast<const std::uint8_t*>(png.get());
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace imaging

} // namespace ximage3
