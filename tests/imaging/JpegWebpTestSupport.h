// What the JPEG and WebP tests share beside their pictures (TestPictures.h): how close a lossy
// copy came, and a folder for files read through TPicture.
#pragma once

#include "platform/core/Exception.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/DecodedImage.h"
#include "platform/imaging/PictureFormats.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/imaging/TestPictures.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ximage3;

namespace imagingtest {

// Peak signal-to-noise ratio of `b` against `a`, over the channels both hold (alpha is
// compared when both have it).
inline double Psnr(const imaging::DecodedImage& a, const imaging::DecodedImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height) return 0;
    const int stepA = imaging::BytesPerPixel(a.layout);
    const int stepB = imaging::BytesPerPixel(b.layout);
    const int channels = std::min(stepA, stepB);
    double sum = 0;
    for (std::size_t i = 0, n = std::size_t(a.width) * std::size_t(a.height); i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const double d = double(a.pixels[i * std::size_t(stepA) + std::size_t(c)]) -
                             double(b.pixels[i * std::size_t(stepB) + std::size_t(c)]);
            sum += d * d;
        }
    const double mse = sum / (double(a.width) * a.height * channels);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The colour at (x, y), top row first, of a true-colour picture.
struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline Rgb ColourAt(const imaging::DecodedImage& image, int x, int y) {
    const std::uint8_t* p =
        image.Row(y) + std::size_t(x) * std::size_t(BytesPerPixel(image.layout));
    return {p[0], p[1], p[2]};
}
inline bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}
inline std::string Text(Rgb c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ")";
}

// A header's claimed size, and what the refusal's Reason holds.
struct OversizedCase {
    int width, height;
    const char* reason;
};

// Expects `decode` refused with EInvalidGraphic whose Reason holds `reasonPart`, and nothing of
// a megabyte or more allocated on the way.
inline void ExpectRefusedUnallocated(const std::function<void()>& decode, const char* reasonPart) {
    bmptest::AllocationProbe probe;
    try {
        decode();
        ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(e.Reason.find(reasonPart), std::string::npos) << e.Reason;
    }
    EXPECT_LT(probe.largest(), 1u << 20);
}

// Files read through TPicture with the picture formats registered; the folder is the test's.
class PictureFileTest : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        RegisterPictureFormats();
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Loads the file through TPicture and expects it refused with EInvalidGraphic naming it.
    void ExpectRefused(const std::string& path, const std::string& reasonPart) {
        TPicture picture;
        try {
            picture.LoadFromFile(path);
            ADD_FAILURE() << path << " was read";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.FileName, path);
            EXPECT_NE(e.Message.find(path), std::string::npos) << e.Message;
            EXPECT_NE(e.Reason.find(reasonPart), std::string::npos) << e.Reason;
        }
        EXPECT_EQ(picture.Graphic(), nullptr);
    }
};

} // namespace imagingtest
