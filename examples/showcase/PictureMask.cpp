#include "PictureMask.h"

#include "Backdrop.h"
#include "ShowcaseSupport.h"
#include "raster/raster.h"

#include <cstring>

namespace showcase {

void PictureMask::SetUp(int width, int height, int left, int top, int pictureWidth,
                        int pictureHeight) {
    Clear();
    source_.assign(std::size_t(width) * std::size_t(height), 0);
    for (int y = top; y < top + pictureHeight; ++y)
        std::memset(&source_[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(left)],
                    1, std::size_t(pictureWidth));
    turned_.SetPixelFormat(pf8bit);
    turned_.SetSize(width, height);
    SetPaletteEntry(turned_, 0, Backdrop);
    turned_.SetTransparentIndex(1);
    turned_.SetTransparent(true);
    // Taken once: the bitmap is nobody else's, so its pixel memory stays where it is.
    for (int row = 0; row < height; ++row) {
        sourceRows_.push_back(&source_[std::size_t(row) * std::size_t(width)]);
        turnedRows_.push_back(static_cast<std::uint8_t*>(turned_.ScanLine(height - 1 - row)));
    }
}

void PictureMask::Clear() {
    source_.clear();
    sourceRows_.clear();
    turnedRows_.clear();
    turned_.SetSize(0, 0);
}

void PictureMask::Turn(double radians) {
    if (Empty()) return;
    // RotateBmp writes every pixel of the circle that holds the picture at every angle, and
    // leaves the corners outside it as they were made: outside.
    RotateBmpParallel(sourceRows_.data(), turnedRows_.data(), turned_.Height(), turned_.Width(),
                      radians, 0);
}

} // namespace showcase
