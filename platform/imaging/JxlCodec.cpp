#include "platform/imaging/JxlCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/detail/TrueColour.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <memory>
#include <new>
#include <string>

namespace ximage3 {

namespace imaging {
namespace {

struct DecoderFree {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct EncoderFree {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};

// Where libjxl's rows go: into the picture, grey with alpha widened to RGBA; the progress told
// as the pixels come. An exception of the progress callback cannot pass through libjxl: it is
// kept, the rows after it are dropped, and it is thrown once libjxl has returned.
struct Output {
    DecodedImage* image = nullptr;
    int channels = 3; // of libjxl's rows: 1, 2 (grey and alpha), 3 or 4
    const ProgressFn* progress = nullptr;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    int lastPercent = -1;
    std::exception_ptr thrown;
};

void TakeRow(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    auto& out = *static_cast<Output*>(opaque);
    DecodedImage& image = *out.image;
    if (out.thrown || y >= std::size_t(image.height) || x >= std::size_t(image.width) ||
        count > std::size_t(image.width) - x)
        return;
    const auto* from = static_cast<const std::uint8_t*>(pixels);
    const std::size_t bytes = std::size_t(BytesPerPixel(image.layout));
    std::uint8_t* to = image.Row(int(y)) + x * bytes;
    if (out.channels == 2) {
        for (std::size_t i = 0; i < count; ++i, from += 2, to += 4) {
            to[0] = to[1] = to[2] = from[0];
            to[3] = from[1];
        }
    } else {
        std::memcpy(to, from, count * bytes);
    }
    out.done += count;
    if (!*out.progress) return;
    const int percent = int(std::min(out.done, out.total) * 100 / out.total);
    if (percent == out.lastPercent) return;
    out.lastPercent = percent;
    try {
        (*out.progress)(percent);
    } catch (...) {
        out.thrown = std::current_exception();
    }
}

void CheckSize(std::uint64_t width, std::uint64_t height, Layout layout, int channels,
               const DecodeLimits& limits) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) throw EInvalidGraphic("Picture of " + size + " pixels");
    if (width > std::uint64_t(limits.maxDimension) || height > std::uint64_t(limits.maxDimension))
        throw EInvalidGraphic("Picture of " + size + " pixels is larger than " +
                              std::to_string(limits.maxDimension) + " pixels a side");
    // Besides our picture, libjxl's own: the frame as 32-bit floating-point planes and its
    // working copies of them, measured at up to 12 MiB a megapixel a channel (a lossless 2000 x
    // 1500 picture took 85 MiB at its peak, a lossy one with alpha 164 MiB); 14 bytes a channel
    // is counted.
    const std::uint64_t perPixel = std::uint64_t(BytesPerPixel(layout)) + 14u * unsigned(channels);
    CheckPictureSize(width, height, width * height * perPixel, limits.maxPixels,
                     limits.maxPixelBytes);
}

// An Indexed8 picture whose every entry is the grey of its index, opaque, with no transparent
// index.
bool IsGreys(const DecodedImage& image) {
    if (image.layout != Layout::Indexed8 || image.transparentIndex >= 0) return false;
    for (std::size_t i = 0; i < image.palette.size(); ++i)
        if (image.palette[i] !=
            PaletteEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255})
            return false;
    return true;
}

} // namespace

bool HasJxlSignature(std::span<const std::uint8_t> firstBytes) {
    static constexpr std::uint8_t kContainer[12] = {0,   0,   0,    12,   'J',  'X',
                                                    'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (firstBytes.size() >= 2 && firstBytes[0] == 0xFF && firstBytes[1] == 0x0A) return true;
    return firstBytes.size() >= 12 && std::memcmp(firstBytes.data(), kContainer, 12) == 0;
}

DecodedImage DecodeJxl(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                       const ProgressFn& progress) {
    if (file.size() > limits.maxFileBytes)
        throw EInvalidGraphic("File of " + std::to_string(file.size()) +
                              " bytes is larger than the limit");
    if (!HasJxlSignature(file)) throw EInvalidGraphic("Not a JPEG XL file");
    const std::unique_ptr<JxlDecoder, DecoderFree> decoder(JxlDecoderCreate(nullptr));
    if (!decoder) throw std::bad_alloc();
    JxlDecoder* d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, file.data(), file.size()) != JXL_DEC_SUCCESS)
        throw EInvalidGraphic("libjxl refused the decoder's settings");
    // The input is closed only once libjxl asks for more: a file that ends early is then told
    // apart from one that is corrupt.
    bool closed = false;

    DecodedImage image;
    Output out;
    out.image = &image;
    out.progress = &progress;
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (out.thrown) std::rethrow_exception(out.thrown);
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS)
                throw EInvalidGraphic("Corrupt JPEG XL header");
            const bool grey = info.num_color_channels == 1;
            const bool alpha = info.alpha_bits > 0;
            out.channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
            const Layout layout = alpha ? Layout::Rgba32 : grey ? Layout::Indexed8 : Layout::Rgb24;
            CheckSize(info.xsize, info.ysize, layout, out.channels, limits);
            format.num_channels = std::uint32_t(out.channels);
            image.width = int(info.xsize);
            image.height = int(info.ysize);
            image.layout = layout;
            if (layout == Layout::Indexed8) image.palette = Greys();
            image.pixels.resize(image.Stride() * std::size_t(image.height));
            out.total = std::uint64_t(info.xsize) * info.ysize;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (JxlDecoderSetImageOutCallback(d, &format, TakeRow, &out) != JXL_DEC_SUCCESS)
                throw EInvalidGraphic("libjxl refused the picture's pixel format");
            break;
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture: an animation's later frames are not read.
            if (out.done < out.total)
                throw EInvalidGraphic("libjxl gave fewer pixels than the picture has");
            if (progress && out.lastPercent < 100) progress(100);
            return image;
        case JXL_DEC_NEED_MORE_INPUT:
            // All of the file is there; a last box of open size ends with it.
            if (closed) throw EInvalidGraphic("The JPEG XL file ends early");
            JxlDecoderCloseInput(d);
            closed = true;
            break;
        case JXL_DEC_SUCCESS:
            throw EInvalidGraphic("The JPEG XL file holds no picture");
        case JXL_DEC_ERROR:
            throw EInvalidGraphic(closed ? "The JPEG XL file ends early" : "Corrupt JPEG XL data");
        default:
            throw EInvalidGraphic("Unexpected JPEG XL decoder event " +
                                  std::to_string(int(status)));
        }
    }
}

std::vector<std::uint8_t> EncodeJxl(const DecodedImage& image, const JxlWriteOptions& options,
                                    const ProgressFn& progress) {
    detail::CheckWritable(image, options.quality, "JPEG XL");
    // A picture of greys (index g the grey g, as the reader gives one) is written grey, its
    // indexes as the samples.
    const bool grey = IsGreys(image);
    bool alpha = false;
    const std::vector<std::uint8_t> pixels =
        grey ? image.pixels : detail::TrueColourPixels(image, alpha);
    const std::unique_ptr<JxlEncoder, EncoderFree> encoder(JxlEncoderCreate(nullptr));
    if (!encoder) throw std::bad_alloc();
    JxlEncoder* e = encoder.get();
    const auto check = [&](JxlEncoderStatus status) {
        if (status != JXL_ENC_SUCCESS)
            throw EInvalidGraphicOperation("Cannot write the JPEG XL picture (libjxl error " +
                                           std::to_string(int(JxlEncoderGetError(e))) + ")");
    };
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(image.width);
    info.ysize = std::uint32_t(image.height);
    info.bits_per_sample = 8;
    info.num_color_channels = grey ? 1 : 3;
    info.alpha_bits = alpha ? 8 : 0;
    info.num_extra_channels = alpha ? 1 : 0;
    // Lossless keeps the samples as they are, not in the lossy coder's own colour space.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    check(JxlEncoderSetBasicInfo(e, &info));
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, grey ? JXL_TRUE : JXL_FALSE);
    check(JxlEncoderSetColorEncoding(e, &srgb));
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(e, nullptr);
    if (!settings) throw std::bad_alloc();
    if (options.lossless) {
        check(JxlEncoderSetFrameLossless(settings, JXL_TRUE));
    } else {
        // cjxl's scale: 100 is a distance of 0.1, 90 of 1.0 (visually lossless), 30 of 6.4.
        const double q = options.quality;
        const double distance =
            q >= 30 ? 0.1 + (100 - q) * 0.09 : 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25;
        check(JxlEncoderSetFrameDistance(settings, float(std::min(distance, 25.0))));
    }
    const JxlPixelFormat format{grey ? 1u : alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    check(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()));
    JxlEncoderCloseInput(e);
    if (progress) progress(10);

    std::vector<std::uint8_t> out(std::max<std::size_t>(4096, pixels.size() / 4));
    std::uint8_t* next = out.data();
    std::size_t room = out.size();
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(e, &next, &room);
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) check(status);
        const std::size_t used = std::size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    out.resize(std::size_t(next - out.data()));
    if (progress) progress(100);
    return out;
}

} // namespace imaging

} // namespace ximage3
