/*
 * Finishes a picture whose file was cut short: it records how many rows were read and makes the
 * others transparent where the layout allows, which turns Rgb24 into Rgba32 and may add a palette
 * entry.
 */
#include "platform/imaging/detail/TruncatedRows.h"

#include <algorithm>
#include <cstring>

namespace ximage3::imaging::detail {

void MarkTruncated(DecodedImage& image, int rowsRead, const std::function<bool(int row)>& wasRead) {
    image.rowsRead = std::clamp(rowsRead, 0, image.height);
    // A given wasRead decides alone; the count is then only recorded.
    const auto read = [&](int row) { return wasRead ? wasRead(row) : row < image.rowsRead; };
    if (image.layout == Layout::Rgb24) {
        // Alpha is the only way to say "not there" in true colour.
        std::vector<std::uint8_t> rgba(std::size_t(image.width) * 4 * std::size_t(image.height));
        for (int row = 0; row < image.height; ++row) {
            // Skipped rows keep the vector's zeros, alpha 0 included.
            if (!read(row)) continue;
            const std::uint8_t* from = image.Row(row);
            std::uint8_t* to = rgba.data() + std::size_t(row) * std::size_t(image.width) * 4;
            for (int x = 0; x < image.width; ++x, from += 3, to += 4) {
                std::memcpy(to, from, 3);
                to[3] = 255;
            }
        }
        image.layout = Layout::Rgba32;
        image.pixels = std::move(rgba);
        return;
    }
    std::uint8_t blank = 0;
    if (image.layout == Layout::Indexed8) {
        // A palette of 16 colours gains entry 16. One of 256 cannot grow, as an index is one byte,
        // so its missing rows take index 0.
        if (image.transparentIndex < 0 && image.palette.size() < 256) {
            image.transparentIndex = int(image.palette.size());
            image.palette.push_back({255, 255, 255, 0});
        }
        blank = std::uint8_t(std::max(image.transparentIndex, 0));
    }
    for (int row = 0; row < image.height; ++row)
        if (!read(row)) std::memset(image.Row(row), blank, image.Stride());
}

} // namespace ximage3::imaging::detail
