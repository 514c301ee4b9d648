/*
 * Reads the primary picture of a HEIF or AVIF file into 8-bit RGB or RGBA rows, and writes AVIF,
 * with libheif doing the coding. Decoding goes from cheap checks to costly ones: file size,
 * brands, declared dimensions and estimated memory are settled before the pixels are decoded. A
 * small box parser, separate from libheif, then finds out whether the file declares its own turn,
 * which decides if the EXIF orientation is applied. The libheif objects sit in owning pointers, so
 * an exception between the steps releases them. A failure libheif reports is raised as the
 * exception type the caller names, or as std::bad_alloc.
 */
#include "platform/imaging/HeifCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/detail/ExifOrientation.h"
#include "platform/imaging/detail/RowProgress.h"
#include "platform/imaging/detail/TrueColour.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace ximage3 {

namespace imaging {
namespace {

// --- The boxes of the file, as far as the transformations of the primary item need them ----

// A box: its type and its content, after the header.
struct Box {
    char type[5] = {};
    std::span<const std::uint8_t> content;
};

// Joins `count` bytes, most significant first: 00 00 01 02 gives 258. There is no bounds check, so
// the caller has to make sure that `at + count` lies within the bytes; a count above 8 would push
// the first bytes out of the value.
std::uint64_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + std::size_t(i)];
    return value;
}

// The boxes one after the other in `data`; stops at the first whose size does not fit.
std::vector<Box> Boxes(std::span<const std::uint8_t> data) {
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (data.size() - at >= 8) {
        std::uint64_t size = BigEndian(data, at, 4);
        std::size_t header = 8;
        // Size 1 means that the real size follows the type as 64 bits, which makes the header 16
        // bytes long.
        if (size == 1) {
            if (data.size() - at < 16) break;
            size = BigEndian(data, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // Accepting only sizes that fit keeps `at` within the data, so the unsigned subtractions
        // cannot wrap. A size below the header would make the content length wrap, and a 64-bit
        // size of 0 would leave `at` standing still for ever.
        if (size < header || size > data.size() - at) break;
        Box box;
        std::memcpy(box.type, data.data() + at + 4, 4);
        // The content is a view into the caller's bytes, so a box must not outlive them.
        box.content = data.subspan(at + header, std::size_t(size) - header);
        boxes.push_back(box);
        at += std::size_t(size);
    }
    return boxes;
}

// Gives the first box of that type as a copy, which stays usable after a temporary list of boxes
// is gone. `type` must have at least four characters.
std::optional<Box> Find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& box : boxes)
        if (std::memcmp(box.type, type, 4) == 0) return box;
    return std::nullopt;
}

// True when the file's primary item has an irot or imir property: the turn the file declares
// itself, which libheif applies. The EXIF orientation of such a file says the same turn again
// (as a phone writes both), so it is applied only to a file that declares none. A file whose
// boxes cannot be followed counts as declaring none.
bool PrimaryItemIsTransformed(std::span<const std::uint8_t> file) {
    const std::optional<Box> meta = Find(Boxes(file), "meta");
    if (!meta || meta->content.size() < 4) return false;
    const std::vector<Box> inMeta = Boxes(meta->content.subspan(4)); // after version and flags
    const std::optional<Box> pitm = Find(inMeta, "pitm");
    const std::optional<Box> iprp = Find(inMeta, "iprp");
    if (!pitm || !iprp || pitm->content.size() < 6) return false;
    // Version 0 of pitm stores a 16-bit item id and later versions a 32-bit one, so the length is
    // tested again for the wider form.
    const int idBytes = pitm->content[0] == 0 ? 2 : 4;
    if (pitm->content.size() < 4u + std::size_t(idBytes)) return false;
    const std::uint64_t primary = BigEndian(pitm->content, 4, idBytes);
    const std::vector<Box> inIprp = Boxes(iprp->content);
    const std::optional<Box> ipco = Find(inIprp, "ipco");
    if (!ipco) return false;
    // Property indexes count from 1, in the order of ipco.
    std::vector<bool> transforms{false};
    // The leading false stands for index 0, which names no property. With ispe, hvcC and irot in
    // ipco the list becomes false, false, false, true, and index 3 is the turn. Other kinds of
    // property need their false entries, or the later indexes would shift.
    for (const Box& property : Boxes(ipco->content))
        transforms.push_back(std::memcmp(property.type, "irot", 4) == 0 ||
                             std::memcmp(property.type, "imir", 4) == 0);
    for (const Box& ipma : inIprp) {
        if (std::memcmp(ipma.type, "ipma", 4) != 0 || ipma.content.size() < 8) continue;
        const std::span<const std::uint8_t> c = ipma.content;
        const int itemBytes = c[0] < 1 ? 2 : 4;
        const bool wideIndex = (c[3] & 1) != 0;
        const std::uint64_t entries = BigEndian(c, 4, 4);
        std::size_t at = 8;
        // The entry count comes from the file and may be huge, but the length test inside ends the
        // walk as soon as the bytes run out.
        for (std::uint64_t e = 0; e < entries; ++e) {
            if (c.size() - at < std::size_t(itemBytes) + 1) return false;
            const std::uint64_t item = BigEndian(c, at, itemBytes);
            const std::size_t count = c[at + std::size_t(itemBytes)];
            at += std::size_t(itemBytes) + 1;
            const std::size_t indexBytes = wideIndex ? 2 : 1;
            // The whole index list has to be there before it is read: with 5 bytes left and
            // two-byte indexes, a count of 3 is refused because 5 / 2 is 2.
            if ((c.size() - at) / indexBytes < count) return false;
            for (std::size_t a = 0; a < count; ++a, at += indexBytes) {
                // The top bit marks the property as essential and is not part of the index, so it
                // is masked off: 0x83 is index 3.
                const std::uint64_t index =
                    wideIndex ? BigEndian(c, at, 2) & 0x7fff : std::uint64_t(c[at] & 0x7f);
                if (item == primary && index < transforms.size() && transforms[index]) return true;
            }
        }
    }
    return false;
}

// --- libheif ----------------------------------------------------------------------------------

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Context = Owned<heif_context, heif_context_free>;
using Handle = Owned<const heif_image_handle, heif_image_handle_release>;
using Image = Owned<const heif_image, heif_image_release>;

// A failure of libheif as our exception: what it says, or std::bad_alloc when memory ran out.
template <class E>
void Check(const heif_error& error, const char* doing) {
    if (error.code == heif_error_Ok) return;
    // A crossed security limit can come under the memory error code too. It says something about
    // the file and not about the memory of the machine, so it stays an E.
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded)
        throw std::bad_alloc();
    throw E(std::string(doing) + ": " + (error.message ? error.message : "libheif error"));
}

// The EXIF orientation of the picture's first EXIF block, 1 when there is none. libheif gives
// the block with a four-byte offset to its TIFF header in front.
int ExifOrientationOf(const heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return 1;
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    // Below 4 bytes the offset field is not there; the 16 MiB cap bounds the allocation that a
    // file can ask for.
    if (size < 4 || size > (16u << 20)) return 1;
    std::vector<std::uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return 1;
    const std::uint64_t offset = BigEndian(block, 0, 4);
    // The offset counts from the end of its own field, hence size - 4. A bad offset gives
    // orientation 1 and does not fail the picture.
    if (offset > size - 4) return 1;
    // ReadExifOrientation is given the bytes as a JPEG APP1 segment would hold them, with the Exif
    // marker before the TIFF header. A block of 100 bytes with offset 6 loses its first 10 bytes
    // and contributes the other 90.
    std::vector<std::uint8_t> app1{'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), block.begin() + 4 + std::ptrdiff_t(offset), block.end());
    return detail::ReadExifOrientation(app1);
}

// A sample of `bits` (9 to 16) as the nearest 8-bit value.
constexpr std::uint8_t Rounded(unsigned sample, unsigned highest) {
    // Adding half the divisor rounds to nearest. A 10-bit sample of 512 gives (130560 + 511) /
    // 1023 = 128, and the clamp to `highest` keeps the result within 255.
    return std::uint8_t((std::min(sample, highest) * 255u + highest / 2) / highest);
}

// Undoes premultiplied alpha on one pixel.
void Unpremultiply(std::uint8_t* pixel) {
    const unsigned alpha = pixel[3];
    // Alpha 0 would divide by zero, and alpha 255 changes nothing.
    if (alpha == 0 || alpha == 255) return;
    // A colour of 64 at alpha 128 becomes (16320 + 64) / 128 = 128. A colour above its alpha would
    // pass 255, which the minimum stops.
    for (int c = 0; c < 3; ++c)
        pixel[c] = std::uint8_t(std::min(255u, (pixel[c] * 255u + alpha / 2) / alpha));
}

} // namespace

bool HasHeifSignature(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 12 || std::memcmp(firstBytes.data() + 4, "ftyp", 4) != 0) return false;
    static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                              "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    const auto known = [&](std::size_t at) {
        for (const char* brand : kBrands)
            if (std::memcmp(firstBytes.data() + at, brand, 4) == 0) return true;
        return false;
    };
    if (known(8)) return true;
    // The compatible brands, after the major brand and its version, as far as the box and the
    // bytes go.
    const std::size_t end = std::min<std::size_t>(BigEndian(firstBytes, 0, 4), firstBytes.size());
    // A box size of 24 leaves room for two compatible brands, at 16 and 20. `end` also keeps the
    // comparison within the bytes when only the start of a file was passed.
    for (std::size_t at = 16; at + 4 <= end; at += 4)
        if (known(at)) return true;
    return false;
}

DecodedImage DecodeHeif(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                        const ProgressFn& progress) {
    if (file.size() > limits.maxFileBytes)
        throw EInvalidGraphic("File of " + std::to_string(file.size()) +
                              " bytes is larger than the limit");
    if (!HasHeifSignature(file)) throw EInvalidGraphic("Not a HEIF file");
    const Context context(heif_context_alloc());
    if (!context) throw std::bad_alloc();
    // Has to be set before the read, because the limit is applied to the sizes met while the file
    // is parsed.
    heif_context_set_maximum_image_size_limit(context.get(), limits.maxDimension);
    // The context keeps pointing into `file`, so the caller's bytes must stay valid until decoding
    // has ended.
    const heif_error read = heif_context_read_from_memory_without_copy(context.get(), file.data(),
                                                                       file.size(), nullptr);
    // libheif measures the sizes the file declares against the same side as it reads them.
    if (read.subcode == heif_suberror_Security_limit_exceeded)
        throw EInvalidGraphic("Picture larger than " + std::to_string(limits.maxDimension) +
                              " pixels a side (" + read.message + ")");
    Check<EInvalidGraphic>(read, "Cannot read the HEIF file");
    heif_image_handle* primary = nullptr;
    Check<EInvalidGraphic>(heif_context_get_primary_image_handle(context.get(), &primary),
                           "No primary picture");
    const Handle handle(primary);

    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) throw EInvalidGraphic("Picture of " + size + " pixels");
    if (width > limits.maxDimension || height > limits.maxDimension)
        throw EInvalidGraphic("Picture of " + size + " pixels is larger than " +
                              std::to_string(limits.maxDimension) + " pixels a side");
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const Layout layout = alpha ? Layout::Rgba32 : Layout::Rgb24;
    const int bits = std::max(8, heif_image_handle_get_luma_bits_per_pixel(primary));
    const bool wide = bits > 8;
    // Besides our picture: the codec's planes and libheif's copy of them (three full-size
    // planes and the alpha at worst), and the interleaved RGB(A) that libheif converts them to.
    const std::uint64_t sampleBytes = wide ? 2 : 1;
    const std::uint64_t channels = alpha ? 4 : 3;
    // An opaque 8-bit picture is charged 3 + 8 + 3 = 14 bytes a pixel, a deeper one with alpha 4 +
    // 16 + 8 = 28.
    const std::uint64_t perPixel =
        std::uint64_t(BytesPerPixel(layout)) + 2 * 4 * sampleBytes + channels * sampleBytes;
    CheckPictureSize(std::uint64_t(width), std::uint64_t(height),
                     std::uint64_t(width) * std::uint64_t(height) * perPixel, limits.maxPixels,
                     limits.maxPixelBytes);

    const heif_chroma chroma =
        wide ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decodedImage = nullptr;
    Check<EInvalidGraphic>(
        heif_decode_image(primary, &decodedImage, heif_colorspace_RGB, chroma, nullptr),
        "Cannot decode the HEIF picture");
    const Image decoded(decodedImage);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decodedImage, heif_channel_interleaved, &stride);
    // The row loop relies on these dimensions when it reads the plane, so a decoded picture that
    // differs from the declared size is refused.
    if (!plane || heif_image_get_width(decodedImage, heif_channel_interleaved) != width ||
        heif_image_get_height(decodedImage, heif_channel_interleaved) != height ||
        stride < int(std::uint64_t(width) * channels * sampleBytes))
        throw EInvalidGraphic("libheif gave a picture of another size than the file declares");
    const int planeBits =
        heif_image_get_bits_per_pixel_range(decodedImage, heif_channel_interleaved);
    // A 10-bit plane has 1023 as its highest sample. The clamp keeps the shift in range whatever
    // depth is reported.
    const unsigned highest = wide ? (1u << std::clamp(planeBits, 9, 16)) - 1 : 255;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(primary) != 0;

    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    image.pixels.resize(image.Stride() * std::size_t(height));
    detail::RowProgress rows(progress, std::uint64_t(height));
    const std::size_t samples = std::size_t(width) * channels;
    for (int top = 0; top < height; ++top) {
        const std::uint8_t* from = plane + std::ptrdiff_t(top) * stride;
        std::uint8_t* to = image.Row(top);
        if (wide) {
            for (std::size_t s = 0; s < samples; ++s)
                to[s] = Rounded(unsigned(from[2 * s]) | unsigned(from[2 * s + 1]) << 8, highest);
        } else {
            std::memcpy(to, from, samples);
        }
        // Works on the rounded 8-bit values, so it has to follow the conversion. Premultiplied
        // implies alpha, hence four samples a pixel.
        if (premultiplied)
            for (std::size_t s = 0; s < samples; s += 4) Unpremultiply(to + s);
        rows.RowDone();
    }
    // Comes after the row loop because a quarter turn swaps width and height, which the loop takes
    // from the file.
    if (!PrimaryItemIsTransformed(file))
        image = detail::ApplyExifOrientation(std::move(image), ExifOrientationOf(primary));
    return image;
}

bool CanWriteAvif() {
    return heif_have_encoder_for_format(heif_compression_AV1) != 0;
}

std::string HeifDescription() {
    return CanWriteAvif() ? "HEIF and AVIF images" : "HEIF and AVIF images (read only)";
}

namespace {

// libheif calls this with the bytes of the finished file; `userData` is the vector given to
// heif_context_write. Appending makes the result right however many calls it takes.
heif_error AppendTo(heif_context*, const void* data, std::size_t size, void* userData) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(userData);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

std::vector<std::uint8_t> EncodeAvif(const DecodedImage& image, const AvifWriteOptions& options,
                                     const ProgressFn& progress) {
    detail::CheckWritable(image, options.quality, "AVIF");
    const Context context(heif_context_alloc());
    if (!context) throw std::bad_alloc();
    heif_encoder* encoderPtr = nullptr;
    const heif_error found =
        heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &encoderPtr);
    if (found.code != heif_error_Ok || !encoderPtr)
        throw EInvalidGraphicOperation(
            "Cannot write AVIF: this libheif has no AV1 encoder, HEIF and AVIF are read only");
    const Owned<heif_encoder, heif_encoder_release> encoder(encoderPtr);
    using Fail = EInvalidGraphicOperation;
    if (options.lossless) {
        Check<Fail>(heif_encoder_set_lossless(encoderPtr, 1), "Cannot write AVIF");
        // Subsampled chroma would lose colour detail, so lossless needs 4:4:4 as well.
        Check<Fail>(heif_encoder_set_parameter_string(encoderPtr, "chroma", "444"),
                    "Cannot write AVIF");
    } else {
        Check<Fail>(heif_encoder_set_lossy_quality(encoderPtr, options.quality),
                    "Cannot write AVIF");
    }

    bool alpha = false;
    // TrueColourPixels sets `alpha`, so it has to run before the chroma and the row length are
    // chosen.
    const std::vector<std::uint8_t> pixels = detail::TrueColourPixels(image, alpha);
    heif_image* rgbPtr = nullptr;
    Check<Fail>(heif_image_create(
                    image.width, image.height, heif_colorspace_RGB,
                    alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rgbPtr),
                "Cannot write AVIF");
    const Image rgb(rgbPtr);
    Check<Fail>(
        heif_image_add_plane(rgbPtr, heif_channel_interleaved, image.width, image.height, 8),
        "Cannot write AVIF");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(rgbPtr, heif_channel_interleaved, &stride);
    if (!plane) throw std::bad_alloc();
    const std::size_t rowBytes = std::size_t(image.width) * (alpha ? 4 : 3);
    // The source rows are packed while the plane's rows may be padded, so one copy of the whole
    // block could skew the picture.
    for (int top = 0; top < image.height; ++top)
        std::memcpy(plane + std::ptrdiff_t(top) * stride,
                    pixels.data() + std::size_t(top) * rowBytes, rowBytes);
    // No progress callback goes into the encoder, so the caller sees only the steps 10, 90 and
    // 100.
    if (progress) progress(10);

    const Owned<heif_encoding_options, heif_encoding_options_free> encoding(
        heif_encoding_options_alloc());
    // Lossless means the RGB samples themselves: no conversion to luma and chroma.
    const Owned<heif_color_profile_nclx, heif_nclx_color_profile_free> nclx(
        heif_nclx_color_profile_alloc());
    if (!encoding || !nclx) throw std::bad_alloc();
    if (options.lossless) {
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        // Full range keeps 0 to 255 as they are; limited range would squeeze the samples and lose
        // values.
        nclx->full_range_flag = 1;
        // Only the pointer is stored, so `nclx` has to live until the encoding call returns.
        encoding->output_nclx_profile = nclx.get();
        Check<Fail>(heif_image_set_nclx_color_profile(rgbPtr, nclx.get()), "Cannot write AVIF");
    }
    Check<Fail>(
        heif_context_encode_image(context.get(), rgbPtr, encoderPtr, encoding.get(), nullptr),
        "Cannot write AVIF");
    if (progress) progress(90);
    std::vector<std::uint8_t> out;
    heif_writer writer{1, AppendTo};
    Check<Fail>(heif_context_write(context.get(), &writer, &out), "Cannot write AVIF");
    if (progress) progress(100);
    return out;
}

} // namespace imaging

} // namespace ximage3
