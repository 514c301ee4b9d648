#include "platform/graphics/detail/ConvertImage.h"

#include "platform/graphics/detail/ColorQuantizer.h"
#include "platform/graphics/detail/ReduceColors.h"

#include <array>
#include <vector>

namespace ximage3 {

namespace {

// The reduction of a picture with pixels to `targetColors` colours: the palette, then every
// pixel's index. A picture whose own colours fit keeps them exactly, without dithering (there
// is no error to spread).
std::shared_ptr<BitmapImage> ReduceImage(const BitmapImage& source,
                                         const std::array<TColor, 256>& colors, TPixelFormat format,
                                         int targetColors, const ConvertOptions& options) {
    // The palette takes about a tenth of the time of a large reduction with dithering.
    constexpr int kPalettePercent = 10;
    const auto& progress = options.progress;
    if (progress) progress(psStarting, 0);
    ChosenPalette chosen = PaletteFor(source, colors, targetColors);
    if (progress) progress(psRunning, kPalettePercent);
    std::vector<TColor> palette = chosen.colors;
    palette.resize(static_cast<std::size_t>(targetColors), clBlack);
    // Undefined: every row is written on the pool's threads, whose first touch of the memory
    // then costs each its own pages rather than the caller all of them.
    auto image = std::make_shared<BitmapImage>(source.width, source.height, format,
                                               MakePalette(palette.data(), targetColors),
                                               BitmapImage::Contents::Undefined);
    std::function<void(int)> rows;
    if (progress)
        rows = [&](int percent) {
            progress(psRunning, kPalettePercent + percent * (100 - kPalettePercent) / 100);
        };
    ReduceColors(source, colors, chosen.colors, chosen.exact ? dmNearest : options.dither, *image,
                 options.threads, rows);
    if (progress) progress(psEnding, 100);
    return image;
}

} // namespace

std::shared_ptr<BitmapImage> ConvertImage(const BitmapImage& source, TPixelFormat format,
                                          const ConvertOptions& options) {
    const auto colors = source.Colors();
    const int targetColors = format <= pf8bit ? 1 << BitsPerPixel(format) : 0;
    const int sourceColors = source.format <= pf8bit ? 1 << BitsPerPixel(source.format) : 0;
    const bool keepIndexes = targetColors && sourceColors && sourceColors <= targetColors;

    if (targetColors && !keepIndexes && source.HasPixels())
        return ReduceImage(source, colors, format, targetColors, options);

    std::vector<TColor> palette;
    if (keepIndexes || targetColors) palette.assign(colors.begin(), colors.begin() + targetColors);
    HPALETTE handle = targetColors ? MakePalette(palette.data(), targetColors) : nullptr;
    auto image = std::make_shared<BitmapImage>(source.width, source.height, format, handle);
    if (!source.HasPixels() || !image->HasPixels()) return image;

    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = image->Row(y);
        for (int x = 0; x < source.width; ++x) {
            if (keepIndexes) {
                SetIndexAt(out, x, format, IndexAt(in, x, source.format));
                continue;
            }
            TColor c = source.ColorAt(x, y, colors);
            std::uint8_t* p = out + x * (format == pf32bit ? 4 : 3);
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    }
    return image;
}

} // namespace ximage3
