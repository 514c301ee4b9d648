// JPEG XL files written through libjxl's encoder, for the tests and the fuzzer's seeds:
// lossless or lossy, grey or colour, 8 or 16 bits, an orientation, an animation.
#pragma once

#include "platform/imaging/DecodedImage.h"
#include "tests/imaging/TestPictures.h"

#include <cstdint>
#include <jxl/encode.h>
#include <vector>

namespace imagingtest {

struct JxlWrite {
    bool lossless = true;
    int bits = 8;        // 8, or 16 with the picture's values v written as v * 257 + offset16
    int offset16 = 0;    // added to each 16-bit sample
    int orientation = 1; // the header's orientation field
    int frames = 1;      // an animation's frames, after the first each the inverse
};

// The picture: Indexed8 (taken as greys, index g the grey g), Rgb24 or Rgba32.
inline Bytes WriteJxl(const DecodedImage& source, const JxlWrite& w = {}) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    const std::uint32_t channels = std::uint32_t(imaging::BytesPerPixel(source.layout));
    const bool alpha = channels == 4;
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(source.width);
    info.ysize = std::uint32_t(source.height);
    info.bits_per_sample = std::uint32_t(w.bits);
    info.num_color_channels = channels == 1 ? 1 : 3;
    info.alpha_bits = alpha ? std::uint32_t(w.bits) : 0;
    info.num_extra_channels = alpha ? 1 : 0;
    info.uses_original_profile = w.lossless;
    info.orientation = JxlOrientation(w.orientation);
    if (w.frames > 1) {
        info.have_animation = JXL_TRUE;
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    Require(JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS);
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, channels == 1);
    Require(JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (w.lossless) Require(JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS);
    const JxlPixelFormat format{channels, w.bits == 16 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                JXL_NATIVE_ENDIAN, 0};
    for (int frame = 0; frame < w.frames; ++frame) {
        if (w.frames > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = 1;
            Require(JxlEncoderSetFrameHeader(settings, &header) == JXL_ENC_SUCCESS);
        }
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t v : source.pixels) {
            if (frame > 0) v = std::uint8_t(255 - v);
            if (w.bits == 16) {
                const std::uint16_t sample = std::uint16_t(v * 257 + w.offset16);
                const auto* p = reinterpret_cast<const std::uint8_t*>(&sample);
                bytes.insert(bytes.end(), p, p + 2);
            } else {
                bytes.push_back(v);
            }
        }
        Require(JxlEncoderAddImageFrame(settings, &format, bytes.data(), bytes.size()) ==
                JXL_ENC_SUCCESS);
    }
    JxlEncoderCloseInput(encoder);
    Bytes out(1 << 16);
    std::uint8_t* next = out.data();
    std::size_t room = out.size();
    JxlEncoderStatus status;
    while ((status = JxlEncoderProcessOutput(encoder, &next, &room)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = std::size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    Require(status == JXL_ENC_SUCCESS);
    out.resize(std::size_t(next - out.data()));
    JxlEncoderDestroy(encoder);
    return out;
}

} // namespace imagingtest
