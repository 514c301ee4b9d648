/*
 * Turns WebP bytes into a DecodedImage and back through libwebp. Decoding reads the header, checks
 * the size against the limits and then allocates the pixels: a still picture is decoded slice by
 * slice into its own rows, while an animation goes to libwebp's animation decoder for its first
 * canvas. Encoding checks the picture and the options, imports the pixels into a WebPPicture and
 * collects the file in a memory writer. What libwebp allocates is released by unique_ptrs holding
 * its own delete functions, so a throw at any step leaks nothing.
 */
#include "platform/imaging/WebpCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/TImageGraphic.h"
#include "platform/imaging/detail/TruncatedRows.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

namespace ximage3 {

namespace imaging {
namespace {

std::string StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "Out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "Invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "Corrupt WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "Unsupported WebP feature";
    case VP8_STATUS_SUSPENDED:
        return "Decoding suspended";
    case VP8_STATUS_USER_ABORT:
        return "Decoding stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "The WebP data ends early";
    default:
        return "Not a valid WebP file";
    }
}

void CheckSize(int width, int height, Layout layout, const DecodeLimits& limits) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) throw EInvalidGraphic("Picture of " + size + " pixels");
    if (width > limits.maxDimension || height > limits.maxDimension)
        throw EInvalidGraphic("Picture of " + size + " pixels is larger than " +
                              std::to_string(limits.maxDimension) + " pixels a side");
    // Multiplied in 64 bits: both sides are positive ints by now, so even the largest, at 4 bytes
    // a pixel, stay under 2^64. A picture of 4000 x 3000 as Rgba32 needs 48000000 bytes.
    const std::uint64_t bytes =
        std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(BytesPerPixel(layout));
    if (bytes > limits.maxPixelBytes)
        throw EInvalidGraphic("Picture of " + size + " pixels needs " + std::to_string(bytes) +
                              " bytes, more than the limit of " +
                              std::to_string(limits.maxPixelBytes));
}

DecodedImage Allocated(int width, int height, Layout layout) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    // resize fills with zeros, so rows that a decoder never reaches hold no stray memory.
    image.pixels.resize(image.Stride() * std::size_t(height));
    return image;
}

// The first frame of an animation as libwebp composes it on the canvas.
DecodedImage FirstFrame(std::span<const std::uint8_t> file, const DecodeLimits& limits) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw EInvalidGraphic("libwebp version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only points at the caller's bytes, which the decoder goes on reading until it is deleted.
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    if (!decoder) throw EInvalidGraphic("Corrupt WebP animation");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        throw EInvalidGraphic("Corrupt WebP animation");
    // The allocation and the copy below take their size from this canvas, not from the header that
    // DecodeWebp has checked, so it is held to the limits itself.
    CheckSize(int(info.canvas_width), int(info.canvas_height), Layout::Rgba32, limits);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        throw EInvalidGraphic("The WebP animation's first frame is corrupt or missing");
    DecodedImage image = Allocated(int(info.canvas_width), int(info.canvas_height), Layout::Rgba32);
    // The canvas belongs to the decoder and goes with it, so it is copied out here. Its rows are
    // width * 4 bytes without padding, which lets one memcpy take them all.
    std::memcpy(image.pixels.data(), canvas, image.pixels.size());
    // The number of frames in the file, though only the first is returned.
    image.frameCount = int(std::max(info.frame_count, 1u));
    return image;
}

// What the encoder's progress hook passes on; an exception of the callback stops the encoder
// (the hook returns 0) and is thrown again once libwebp has returned.
struct EncodeProgress {
    const ProgressFn* progress;
    // Null unless the callback threw; EncodeWebp looks here first when the encoder fails.
    std::exception_ptr thrown;
};

// Called from inside libwebp's C code, through which no exception may pass: whatever the callback
// throws is caught and kept here, and the 0 makes WebPEncode give up and return.
int ReportProgress(int percent, const WebPPicture* picture) {
    auto& state = *static_cast<EncodeProgress*>(picture->user_data);
    try {
        (*state.progress)(percent);
        return 1;
    } catch (...) {
        state.thrown = std::current_exception();
        return 0;
    }
}

// A palette picture's pixels as their colours, with alpha when any colour is not opaque.
std::vector<std::uint8_t> Expanded(const DecodedImage& image, bool& alpha) {
    // A copy, because the transparent index is written into it as alpha 0. Neither that index nor
    // the pixels' are checked here: EncodeWebp calls CheckDecodedImage first.
    std::vector<PaletteEntry> palette = image.palette;
    if (image.transparentIndex >= 0) palette[std::size_t(image.transparentIndex)].alpha = 0;
    alpha = false;
    // Goes by the palette, not by the pixels: one entry with alpha 128 gives 4 bytes a pixel even
    // if no pixel uses it.
    for (const PaletteEntry& e : palette) alpha = alpha || e.alpha != 255;
    const int bytes = alpha ? 4 : 3;
    std::vector<std::uint8_t> out(image.pixels.size() * std::size_t(bytes));
    std::uint8_t* to = out.data();
    for (const std::uint8_t index : image.pixels) {
        const PaletteEntry& e = palette[index];
        to[0] = e.red;
        to[1] = e.green;
        to[2] = e.blue;
        if (alpha) to[3] = e.alpha;
        to += bytes;
    }
    return out;
}

} // namespace

bool HasWebpSignature(std::span<const std::uint8_t> firstBytes) {
    // The length is tested first, so that memcmp never reads past a short input. Bytes 4 to 7 hold
    // the RIFF size and are not compared.
    return firstBytes.size() >= 12 && std::memcmp(firstBytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(firstBytes.data() + 8, "WEBP", 4) == 0;
}

DecodedImage DecodeWebp(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                        const ProgressFn& progress) {
    if (file.size() > limits.maxFileBytes)
        throw EInvalidGraphic("File of " + std::to_string(file.size()) +
                              " bytes is larger than the limit");
    WebPBitstreamFeatures features;
    // Reads only the header. A file cut off within it fails here even with limits.readTruncated,
    // as there is no size yet to make a picture of.
    const VP8StatusCode header = WebPGetFeatures(file.data(), file.size(), &features);
    if (header != VP8_STATUS_OK) throw EInvalidGraphic(StatusText(header));
    const Layout layout =
        features.has_alpha || features.has_animation ? Layout::Rgba32 : Layout::Rgb24;
    CheckSize(features.width, features.height, layout, limits);
    if (features.has_animation) {
        DecodedImage image = FirstFrame(file, limits);
        if (progress) progress(100);
        return image;
    }
    // Straight into the picture's rows, through the incremental decoder: the file goes in a
    // slice at a time, so that the rows done can be told (and the work stopped) between slices,
    // and a file that ends early leaves the rows it held.
    DecodedImage image = Allocated(features.width, features.height, layout);
    if (progress) progress(0); // the pixels' memory, first touched, takes a while for a photo
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw EInvalidGraphic("libwebp version mismatch");
    config.output.colorspace = layout == Layout::Rgba32 ? MODE_RGBA : MODE_RGB;
    // libwebp writes into image.pixels and does not free it, so that vector must not be resized or
    // replaced while the decoder is still being fed.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels.data();
    config.output.u.RGBA.stride = int(image.Stride());
    config.output.u.RGBA.size = image.pixels.size();
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(
        WebPINewDecoder(&config.output), WebPIDelete);
    if (!decoder) throw std::bad_alloc();
    // About 1 % of a large picture's data a slice: a few milliseconds of decoding.
    const std::size_t slice = std::max<std::size_t>(file.size() / 100, 16384);
    // Suspended is libwebp's word for "more data wanted". It lets the loop start, keeps it going,
    // and if it still stands after the last byte, the file ended early.
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    int rows = 0;
    for (std::size_t at = 0; at < file.size() && status == VP8_STATUS_SUSPENDED;) {
        at += std::min(slice, file.size() - at);
        // The file's first `at` bytes, read where they are (WebPIAppend would copy them).
        status = WebPIUpdate(decoder.get(), file.data(), at);
        int lastRow = 0;
        // Returns null while there is no output yet, and `rows` then keeps its value. lastRow
        // counts the finished rows from the top: 300 of 1200 is told as 25 %.
        if (WebPIDecGetRGB(decoder.get(), &lastRow, nullptr, nullptr, nullptr)) rows = lastRow;
        if (progress) progress(int(std::int64_t(rows) * 100 / image.height));
    }
    // Only an early end is forgiven; corrupt data has another status and throws below.
    // MarkTruncated may turn Rgb24 into Rgba32, so the result's layout can differ from the one
    // chosen above.
    if (status == VP8_STATUS_SUSPENDED && limits.readTruncated) {
        detail::MarkTruncated(image, rows);
        return image;
    }
    // No more data will come, so the error should speak of a file that ends early, not of
    // suspended decoding.
    if (status == VP8_STATUS_SUSPENDED) status = VP8_STATUS_NOT_ENOUGH_DATA;
    if (status != VP8_STATUS_OK) throw EInvalidGraphic(StatusText(status));
    if (progress) progress(100);
    return image;
}

std::vector<std::uint8_t> EncodeWebp(const DecodedImage& image, const WebpWriteOptions& options,
                                     const ProgressFn& progress) {
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot write an empty picture");
    CheckDecodedImage(image);
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        throw EInvalidGraphicOperation("WebP pictures are at most " +
                                       std::to_string(WEBP_MAX_DIMENSION) + " pixels a side");
    // Checked for lossless and palette pictures too, although the value is not used for them.
    if (options.quality < 0 || options.quality > 100)
        throw EInvalidGraphicOperation("WebP quality must be 0 to 100, not " +
                                       std::to_string(options.quality));
    const bool palette = image.layout == Layout::Indexed8;
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw EInvalidGraphicOperation("libwebp version mismatch");
    config.lossless = options.lossless || palette;
    if (config.lossless) {
        // Without `exact`, libwebp is free to change the colour under fully transparent pixels to
        // compress better.
        config.exact = 1; // libwebp's default effort (quality 75, method 4)
    } else {
        config.quality = float(options.quality);
    }

    WebPPicture pictureStorage;
    if (!WebPPictureInit(&pictureStorage))
        throw EInvalidGraphicOperation("libwebp version mismatch");
    // The picture itself is on the stack: WebPPictureFree releases just the buffers it holds, not
    // the structure.
    const std::unique_ptr<WebPPicture, decltype(&WebPPictureFree)> picture(&pictureStorage,
                                                                           WebPPictureFree);
    picture->width = image.width;
    picture->height = image.height;
    // Must be set before the import, which goes by it: ARGB samples keep each colour exactly,
    // while the lossy path converts to YUV with the chroma at half resolution.
    picture->use_argb = config.lossless;
    int imported = 0;
    if (palette) {
        bool alpha = false;
        const std::vector<std::uint8_t> colours = Expanded(image, alpha);
        // The import copies the pixels, so `colours` may end with this block.
        imported = alpha ? WebPPictureImportRGBA(picture.get(), colours.data(), image.width * 4)
                         : WebPPictureImportRGB(picture.get(), colours.data(), image.width * 3);
    } else if (image.layout == Layout::Rgba32) {
        imported = WebPPictureImportRGBA(picture.get(), image.pixels.data(), int(image.Stride()));
    } else {
        imported = WebPPictureImportRGB(picture.get(), image.pixels.data(), int(image.Stride()));
    }
    if (!imported) throw std::bad_alloc();

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // Frees the writer's buffer on every way out, after the return statement has copied it.
    const std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> clearWriter(
        &writer, WebPMemoryWriterClear);
    picture->writer = WebPMemoryWrite;
    picture->custom_ptr = &writer;
    EncodeProgress state{&progress, nullptr};
    // ReportProgress calls the callback without testing it, so the hook is set only when there is
    // one. libwebp keeps a bare pointer to `state`, which must outlive WebPEncode.
    if (progress) {
        picture->progress_hook = ReportProgress;
        picture->user_data = &state;
    }
    if (!WebPEncode(&config, picture.get())) {
        // Comes before the error code, so that the caller gets its own exception back rather than
        // libwebp's report of a stopped encoder.
        if (state.thrown) std::rethrow_exception(state.thrown);
        if (picture->error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
        throw EInvalidGraphicOperation("Cannot write the WebP picture (libwebp error " +
                                       std::to_string(int(picture->error_code)) + ")");
    }
    return std::vector<std::uint8_t>(writer.mem, writer.mem + writer.size);
}

} // namespace imaging

} // namespace ximage3
