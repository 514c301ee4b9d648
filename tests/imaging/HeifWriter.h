// HEIF files written through libheif's own encoders (aom for AVIF, x265 for HEIC), for the
// tests and the fuzzer's seeds: lossless or lossy, 8 to 12 bits, a turn declared as irot and
// imir, an EXIF orientation, premultiplied alpha.
#pragma once

#include "platform/imaging/DecodedImage.h"
#include "tests/imaging/TestPictures.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <libheif/heif.h>
#include <vector>

namespace imagingtest {

// How the test writes a file through libheif's encoders.
struct HeifWrite {
    heif_compression_format codec = heif_compression_AV1;
    bool lossless = true;
    int bits = 8;        // 8, 10 or 12; more than 8 takes the picture's samples times 2^(bits-8)
    int orientation = 1; // declared as irot and imir (1 declares none)
    int exif = 0;        // an EXIF block with this orientation; 0 for none
    bool premultiplied = false; // the picture's samples marked as premultiplied by alpha
};

// The EXIF block as HEIF holds it: four bytes of offset to the TIFF header, then "Exif\0\0"
// and a big-endian TIFF structure with the orientation alone.
inline Bytes ExifBlock(int orientation) {
    return {'E', 'x', 'i', 'f',  0,    0, 'M', 'M', 0, 42, 0, 0, 0,
            8,   0,   1,   0x01, 0x12, 0, 3,   0,   0, 0,  1, 0, std::uint8_t(orientation),
            0,   0,   0,   0,    0,    0};
}

// Where the orientation's value sits in the file, so a test can set it after libheif wrote it.
inline std::size_t ExifOrientationAt(const Bytes& file) {
    static const std::uint8_t entry[] = {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0};
    const auto at = std::search(file.begin(), file.end(), std::begin(entry), std::end(entry));
    Require(at != file.end());
    return std::size_t(at - file.begin()) + sizeof entry;
}

inline heif_error Append(heif_context*, const void* data, std::size_t size, void* out) {
    auto& bytes = *static_cast<Bytes*>(out);
    bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

inline Bytes WriteHeif(const DecodedImage& source, const HeifWrite& w) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    Require(heif_context_get_encoder_for_format(context, w.codec, &encoder).code == 0);
    if (w.lossless) {
        Require(heif_encoder_set_lossless(encoder, 1).code == 0);
        Require(heif_encoder_set_parameter_string(encoder, "chroma", "444").code == 0);
    } else {
        Require(heif_encoder_set_lossy_quality(encoder, 90).code == 0);
    }
    const bool alpha = source.layout == Layout::Rgba32;
    const int channels = alpha ? 4 : 3;
    const bool wide = w.bits > 8;
    heif_image* image = nullptr;
    const heif_chroma chroma =
        wide ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    Require(
        heif_image_create(source.width, source.height, heif_colorspace_RGB, chroma, &image).code ==
        0);
    Require(
        heif_image_add_plane(image, heif_channel_interleaved, source.width, source.height, w.bits)
            .code == 0);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < source.height; ++y)
        for (int i = 0; i < source.width * channels; ++i) {
            const unsigned v = source.Row(y)[i];
            if (wide) {
                const unsigned sample = v << (w.bits - 8) | v >> (16 - w.bits);
                plane[y * stride + 2 * i] = std::uint8_t(sample);
                plane[y * stride + 2 * i + 1] = std::uint8_t(sample >> 8);
            } else {
                plane[y * stride + i] = std::uint8_t(v);
            }
        }
    if (w.premultiplied) heif_image_set_premultiplied_alpha(image, 1);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(w.orientation);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (w.lossless) {
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        options->output_nclx_profile = nclx;
        Require(heif_image_set_nclx_color_profile(image, nclx).code == 0);
    }
    heif_image_handle* handle = nullptr;
    Require(heif_context_encode_image(context, image, encoder, options, &handle).code == 0);
    if (w.exif) {
        const Bytes exif = ExifBlock(w.exif);
        Require(
            heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size())).code ==
            0);
    }
    Bytes out;
    heif_writer writer{1, Append};
    Require(heif_context_write(context, &writer, &out).code == 0);
    heif_image_handle_release(handle);
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (w.exif) out[ExifOrientationAt(out)] = std::uint8_t(w.exif); // as written, whatever
    return out;                                                     // libheif made of it
}

} // namespace imagingtest
