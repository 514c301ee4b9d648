// A graphic of a made-up format, for the tests of the picture seam: not a bitmap, so that a
// conversion or a choice of format shows. Its picture is computed, each row and column its own
// colour (PatternColor), so that a picture turned upside down or sideways shows too; its file
// is the signature and the size: "PATTERN <width> <height>\n". Reading it reports its progress:
// started, half-way, done.
#pragma once

#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/TGraphic.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <span>
#include <string>

using namespace ximage3;

inline TColor PatternColor(int x, int y) {
    return RGB(std::uint8_t(20 * x), std::uint8_t(20 * y), 0x80);
}

class TestPattern : public TGraphic {
public:
    static constexpr const char* Signature = "PATTERN";

    TestPattern() = default;
    TestPattern(int width, int height) : width_(width), height_(height) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ <= 0 || height_ <= 0; }

    void LoadFromFile(const std::string& fileName) override {
        std::ifstream file(fileName);
        if (!file) throw EFOpenError(fileName);
        std::string signature;
        int width = 0, height = 0;
        if (!(file >> signature >> width >> height) || signature != Signature)
            throw EInvalidGraphic("not a test pattern");
        Progress(psStarting, 0, "Reading");
        Progress(psRunning, 50, "Reading");
        width_ = width, height_ = height;
        Progress(psEnding, 100, "Reading");
    }

    void SaveToFile(const std::string& fileName) const override {
        std::ofstream file(fileName);
        if (!(file << Signature << ' ' << width_ << ' ' << height_ << '\n'))
            throw EFCreateError(fileName);
    }

    // Takes the size of any graphic: the picture itself is always the computed one.
    void Assign(const TPersistent* Source) override {
        if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
            width_ = graphic->Width(), height_ = graphic->Height();
            return;
        }
        TGraphic::Assign(Source);
    }

    static bool Recognizes(std::span<const std::uint8_t> firstBytes) {
        const std::size_t length = std::strlen(Signature);
        return firstBytes.size() >= length &&
               std::memcmp(firstBytes.data(), Signature, length) == 0;
    }

protected:
    void CopyToBitmap(TBitmap& bitmap) const override {
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width_, height_); // a negative size raises here
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) bitmap.Canvas()->SetPixel(x, y, PatternColor(x, y));
    }

private:
    int width_ = 0;
    int height_ = 0;
};
