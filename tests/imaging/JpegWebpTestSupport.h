// What the JPEG and WebP tests share: pictures to write, how close a lossy copy came, and a
// folder for files read through TPicture.
#pragma once

#include "platform/core/Exception.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/DecodedImage.h"
#include "platform/imaging/PictureFormats.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace imagingtest {

using Bytes = std::vector<std::uint8_t>;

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
