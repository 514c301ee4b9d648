// Pictures and files that the JPEG and WebP tests and the fuzzers' seeds are made of, written
// by the libraries' own writers (libjpeg's compressor, libwebp's encoders), not by ours.
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

using namespace ximage3;

namespace imagingtest {

using Bytes = std::vector<std::uint8_t>;
using imaging::DecodedImage;
using imaging::Layout;

inline void Require(bool ok) {
    if (!ok) throw std::runtime_error("a library's writer failed");
}

// A smooth picture with different content in each channel (so that swapped channels or a
// mirrored picture cost many decibels), as lossy coders are made for.
inline imaging::DecodedImage Gradient(int width, int height, imaging::Layout layout) {
    imaging::DecodedImage image;
    image.width = width;
    image.height = height;
    image.layout = layout;
    image.pixels.resize(image.Stride() * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.Row(y);
        for (int x = 0; x < width; ++x, p += imaging::BytesPerPixel(layout)) {
            p[0] = std::uint8_t(x * 255 / std::max(1, width - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, height - 1));
            p[2] = std::uint8_t(128 + 100 * std::sin((x + y) * 0.2));
            // Never fully clear: a simple lossless writer may change the colour under a clear
            // pixel.
            if (layout == imaging::Layout::Rgba32) p[3] = std::uint8_t(1 + (x * 7 + y * 3) % 255);
        }
    }
    return image;
}

struct WriteOptions {
    int quality = 95;
    bool progressive = false;
    int lumaH = 1, lumaV = 1;           // 2 x 2: 4:2:0, 2 x 1: 4:2:2, 1 x 1: 4:4:4
    J_COLOR_SPACE input = JCS_RGB;      // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    J_COLOR_SPACE stored = JCS_UNKNOWN; // the file's colour space when not libjpeg's default
    bool adobeMarker = true;            // CMYK and YCCK only
    int restartInterval = 0;            // MCU rows between restart markers, 0 for none
    bool arithmetic = false;            // arithmetic coding instead of Huffman's
};

// A JPEG file of width x height pixels of `components` bytes each, by libjpeg's writer.
inline Bytes WriteJpeg(const std::uint8_t* pixels, int width, int height, const WriteOptions& o) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.in_color_space = o.input;
    info.input_components = o.input == JCS_GRAYSCALE ? 1 : o.input == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&info);
    if (o.stored != JCS_UNKNOWN) jpeg_set_colorspace(&info, o.stored);
    if (o.input == JCS_CMYK) info.write_Adobe_marker = o.adobeMarker;
    jpeg_set_quality(&info, o.quality, TRUE);
    info.comp_info[0].h_samp_factor = o.lumaH;
    info.comp_info[0].v_samp_factor = o.lumaV;
    if (o.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = o.restartInterval;
    info.arith_code = o.arithmetic;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(width) * std::size_t(info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

inline Bytes WriteJpeg(const DecodedImage& image, WriteOptions o = {}) {
    if (image.layout == Layout::Indexed8) o.input = JCS_GRAYSCALE;
    return WriteJpeg(image.pixels.data(), image.width, image.height, o);
}

// The file with an APP1 EXIF segment right after its start marker, as cameras write it,
// holding one IFD with one entry: the orientation.
inline Bytes WithExif(const Bytes& file, int orientation, bool littleEndian) {
    auto put16 = [&](Bytes& b, int v) {
        if (littleEndian)
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        else
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    };
    auto put32 = [&](Bytes& b, std::uint32_t v) {
        if (littleEndian) {
            put16(b, int(v & 0xFFFF));
            put16(b, int(v >> 16));
        } else {
            put16(b, int(v >> 16));
            put16(b, int(v & 0xFFFF));
        }
    };
    Bytes exif{'E', 'x', 'i', 'f', 0, 0};
    const std::uint8_t order = littleEndian ? 'I' : 'M';
    exif.insert(exif.end(), {order, order});
    put16(exif, 42);
    put32(exif, 8); // the first IFD right after the TIFF header
    put16(exif, 1); // one entry
    put16(exif, 0x0112);
    put16(exif, 3); // SHORT
    put32(exif, 1);
    put16(exif, orientation);
    put16(exif, 0); // the value's field is four bytes
    put32(exif, 0); // no next IFD
    const int length = int(exif.size()) + 2;
    Bytes out(file.begin(), file.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), file.begin() + 2, file.end());
    return out;
}

// A still file by libwebp's simple encoders: lossless, or lossy at quality 90.
inline Bytes WriteWebp(const DecodedImage& image, bool lossless) {
    const bool alpha = image.layout == Layout::Rgba32;
    const int stride = int(image.Stride());
    std::uint8_t* out = nullptr;
    const std::size_t size = lossless
                                 ? (alpha ? WebPEncodeLosslessRGBA(image.pixels.data(), image.width,
                                                                   image.height, stride, &out)
                                          : WebPEncodeLosslessRGB(image.pixels.data(), image.width,
                                                                  image.height, stride, &out))
                                 : (alpha ? WebPEncodeRGBA(image.pixels.data(), image.width,
                                                           image.height, stride, 90, &out)
                                          : WebPEncodeRGB(image.pixels.data(), image.width,
                                                          image.height, stride, 90, &out));
    Bytes file(out, out + size);
    WebPFree(out);
    Require(!file.empty());
    return file;
}

inline DecodedImage Flat(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    DecodedImage image = Gradient(width, height, Layout::Rgba32);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r, image.pixels[i + 1] = g, image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Two frames of 16 x 16: red, then blue.
inline Bytes WriteAnimation() {
    WebPAnimEncoderOptions options;
    Require(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(16, 16, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const DecodedImage& frame : {Flat(16, 16, 255, 0, 0), Flat(16, 16, 0, 0, 255)}) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = 16;
        picture.height = 16;
        picture.use_argb = 1;
        WebPPictureImportRGBA(&picture, frame.pixels.data(), 64);
        Require(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    Require(WebPAnimEncoderAssemble(encoder, &data));
    Bytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

} // namespace imagingtest
