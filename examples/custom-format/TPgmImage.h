// Portable graymaps (binary PGM, "P5", 8 bits a pixel) as a picture format of the class
// library: a TGraphic of its own, registered with TPicture from outside the library. Its files
// open through TPicture::LoadFromFile like the built-in formats, and TBitmap::Assign turns one
// into an 8-bit bitmap over 256 greys.
#pragma once

#include "platform/graphics/TGraphic.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TPgmImage : public ximage3::TGraphic {
public:
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return grey_.empty(); }

    // Reads a binary graymap with a maximum value of 255; EFOpenError for a file that cannot
    // be opened, EInvalidGraphic (naming the file) for one that is not such a graymap. On an
    // error the previous picture stays.
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName) override;
    // Writes the picture as a binary graymap, the file replaced whole or not at all.
    void SaveToFile(const std::string& fileName) const override;
    // Copies another graymap; null empties the picture. Other classes raise Exception.
    void Assign(const ximage3::TPersistent* Source) override;

    // True for the first bytes of a binary graymap: "P5" and white space.
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

    // The picture: width x height grey levels (0 black, 255 white), top row first.
    void SetPixels(int width, int height, std::vector<std::uint8_t> grey);
    std::uint8_t Pixel(int x, int y) const { return grey_[std::size_t(y) * width_ + x]; }

protected:
    // An 8-bit bitmap whose palette entry g is the grey g, so that indexes are the levels.
    void CopyToBitmap(ximage3::TBitmap& bitmap) const override;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> grey_;
};
