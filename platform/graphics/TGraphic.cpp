#include "platform/graphics/TGraphic.h"

#include "platform/core/Exception.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"

#include <cstring>
#include <memory>
#include <utility>

namespace ximage3 {

void TGraphic::LoadFromBytes(std::span<const std::uint8_t>, const std::string& fileName) {
    throw EInvalidGraphic("Cannot read " + fileName + " from memory",
                          "this format reads files only", fileName);
}

void TGraphic::Progress(TProgressStage stage, int percentDone, const std::string& message,
                        const TRect& ready, bool redrawNow) const {
    if (!OnProgress) return;
    const int percent = percentDone < 0 ? 0 : percentDone > 100 ? 100 : percentDone;
    // The event takes the graphic as its sender, as every event does, though the work reporting
    // may be a const one (a save).
    OnProgress(const_cast<TGraphic*>(this), stage, static_cast<std::uint8_t>(percent), redrawNow,
               ready, message);
}

std::uint8_t* TGraphic::NewPictureFor(TBitmap& bitmap, int width, int height, TPixelFormat format,
                                      HPALETTE palette) {
    auto image = std::make_shared<BitmapImage>(width, height, format, palette,
                                               BitmapImage::Contents::Undefined);
    // Rows are padded to 32 bits; the padding is zero in every picture, whoever fills the rows.
    const std::size_t used = (std::size_t(width) * std::size_t(BitsPerPixel(format)) + 7) / 8;
    if (image->HasPixels() && used < image->stride)
        for (int row = 0; row < height; ++row)
            std::memset(image->Row(row) + used, 0, image->stride - used);
    return BitmapAccess::Take(bitmap, std::move(image));
}

} // namespace ximage3
