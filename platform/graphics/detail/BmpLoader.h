// Windows bitmap files read into the picture behind a TBitmap. Private to the class library.
#pragma once

#include "platform/bmp/BmpImage.h"
#include "platform/graphics/detail/BitmapImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ximage3 {

// A file read: its picture, or the JPEG or PNG file it holds in place of pixels.
struct LoadedBmp {
    std::shared_ptr<BitmapImage> image; // null when the file holds an embedded picture
    bmp::Compression compression = bmp::Compression::Rgb;
    int width = 0;  // as the header says
    int height = 0; // as the header says
    std::vector<std::uint8_t> embedded;
};

// Reads and checks the file (EFOpenError, EInvalidGraphic, EReadError as bmp::ReadBmpFile).
// The picture takes the file's size, its colours and a format that keeps them: 1, 4 (for 2 and
// 4-bit files), 8 or 24 bits, 32 bits for files with alpha. `progress`, when set, is told the
// share of uncompressed rows read now and then; an exception from it stops the reading.
LoadedBmp LoadBmpFile(const std::string& fileName, const std::function<void(int)>& progress = {});

} // namespace ximage3
