// A picture's rows as blue, green, red bytes, whatever its format: 24- and 32-bit rows as they
// are, indexed rows expanded through the palette into a row of the caller's. Private to the
// class library.
#pragma once

#include "platform/graphics/detail/BitmapImage.h"

#include <array>
#include <cstdint>

namespace ximage3 {

class SourcePixels {
public:
    SourcePixels(const BitmapImage& image, const std::array<TColor, 256>& colors)
        : image_(image), colors_(colors) {}

    // Bytes from one pixel to the next in the rows Row gives: 3 for 24-bit pictures, else 4.
    int Step() const { return image_.format == pf24bit ? 3 : 4; }

    // The bottom-up row `row`; `scratch` (4 bytes a pixel) holds it when it has to be expanded.
    const std::uint8_t* Row(int row, std::uint8_t* scratch) const {
        const std::uint8_t* in = image_.Row(row);
        if (image_.format >= pf24bit) return in;
        for (int x = 0; x < image_.width; ++x) {
            TColor c = colors_[static_cast<std::size_t>(IndexAt(in, x, image_.format))];
            std::uint8_t* p = scratch + 4 * x;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 0xFF;
        }
        return scratch;
    }

private:
    const BitmapImage& image_;
    const std::array<TColor, 256>& colors_;
};

} // namespace ximage3
