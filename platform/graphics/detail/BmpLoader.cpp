// Reading a bitmap file costs little more than reading its bytes: the headers are checked from
// the file's first bytes, the picture's memory is allocated uninitialised, and rows stored as
// the picture stores them (1, 4, 8 and 24 bits) are read from the file straight into it in one
// read. Rows to convert (2, 16, 32, 64 bits) are read a megabyte at a time and converted a row
// at a time by a loop chosen once for the file's layout. Compressed files (RLE, embedded JPEG
// or PNG) are read whole first: their size says nothing of the picture's.
#include "platform/graphics/detail/BmpLoader.h"

#include "platform/core/Exception.h"
#include "platform/core/FileIO.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>

namespace ximage3 {

namespace {

// Enough for the headers and colour table of every ordinary file; more is read when the pixel
// data begins later.
constexpr std::size_t kHeadBytes = 64 << 10;
// Rows to convert are read in blocks of about this size.
constexpr std::size_t kBlockBytes = 1 << 20;

TPixelFormat FormatFor(const bmp::BmpImage& file) {
    switch (file.bitsPerPixel) {
    case 1:
        return pf1bit;
    case 2:
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 24:
        return pf24bit;
    case 64:
        return pf32bit;
    default: // 16 and 32 bits
        return file.alphaMask ? pf32bit : pf24bit;
    }
}

std::shared_ptr<BitmapImage> NewImage(const bmp::BmpImage& file) {
    const TPixelFormat format = FormatFor(file);
    HPALETTE palette = nullptr;
    if (format <= pf8bit) {
        LOGPALETTE lp{};
        lp.palVersion = 0x300;
        lp.palNumEntries = static_cast<std::uint16_t>(file.colors.size());
        for (std::size_t i = 0; i < file.colors.size(); ++i)
            lp.palPalEntry[i] = {file.colors[i].red, file.colors[i].green, file.colors[i].blue, 0};
        palette = CreatePalette(&lp);
    }
    return std::make_shared<BitmapImage>(file.width, file.height, format, palette,
                                         BitmapImage::Contents::Undefined);
}

bool StoredAsThePictureStoresIt(const bmp::BmpImage& file) {
    return file.bitsPerPixel == 1 || file.bitsPerPixel == 4 || file.bitsPerPixel == 8 ||
           file.bitsPerPixel == 24;
}

// 2-bit indexes become 4-bit ones, rows as in ConvertRows.
void WidenTwoBitRows(const bmp::BmpImage& file, const std::uint8_t* in, std::size_t rowCount,
                     std::uint8_t* out, std::ptrdiff_t outStep, std::size_t outRowBytes) {
    const std::size_t width = static_cast<std::size_t>(file.width);
    for (std::size_t row = 0; row < rowCount; ++row, in += file.stride, out += outStep) {
        std::memset(out, 0, outRowBytes);
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned index = in[x / 4] >> (6 - 2 * (x % 4)) & 3;
            out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | index << (x % 2 == 0 ? 4 : 0));
        }
    }
}

// Stored rows of a file that the picture keeps in another form, into rows of the picture.
void ConvertRows(const bmp::BmpImage& file, const std::uint8_t* in, std::size_t rowCount,
                 BitmapImage& image, std::uint8_t* out, std::ptrdiff_t outStep) {
    if (file.bitsPerPixel == 2)
        WidenTwoBitRows(file, in, rowCount, out, outStep, image.stride);
    else
        bmp::DirectRowsToBgr(file, in, rowCount, out, outStep, image.stride,
                             BitsPerPixel(image.format) / 8);
}

void ReadExactly(const ReadOnlyFile& file, std::uint64_t offset, std::span<std::uint8_t> into) {
    if (file.ReadAt(offset, into) != into.size()) throw EInvalidGraphic("truncated pixel data");
}

// The file's first bytes: at least up to its pixel data, or all of it.
std::vector<std::uint8_t> ReadHead(const ReadOnlyFile& file) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kHeadBytes)));
    head.resize(file.ReadAt(0, head));
    if (head.size() >= 14) {
        const std::uint32_t dataOffset =
            head[10] | head[11] << 8 | head[12] << 16 | static_cast<std::uint32_t>(head[13]) << 24;
        if (dataOffset > head.size() && dataOffset <= file.Size()) {
            head.resize(dataOffset);
            head.resize(file.ReadAt(0, head));
        }
    }
    return head;
}

// Uncompressed rows, from the file into the picture, a block of about kBlockBytes at a time,
// `progress` told the share read after each.
std::shared_ptr<BitmapImage> ReadRows(const ReadOnlyFile& file, const bmp::BmpLayout& layout,
                                      const std::function<void(int)>& progress) {
    const bmp::BmpImage& d = layout.image;
    auto image = NewImage(d);
    const std::size_t rows = static_cast<std::size_t>(d.height);
    const std::size_t stride = d.stride;
    std::uint8_t* pixels = image->Pixels();
    const std::size_t blockRows = std::max<std::size_t>(1, kBlockBytes / stride);
    auto told = [&](std::size_t done) {
        if (progress) progress(int(100 * std::min(done, rows) / rows));
    };
    if (StoredAsThePictureStoresIt(d)) {
        // Both rows are padded to 32 bits: the file's rows are the picture's.
        for (std::size_t first = 0; first < rows; first += blockRows) {
            const std::size_t count = std::min(blockRows, rows - first);
            ReadExactly(file, layout.dataOffset + first * stride,
                        {pixels + first * stride, count * stride});
            told(first + count);
        }
        if (d.topDown)
            for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
                std::swap_ranges(pixels + top * stride, pixels + (top + 1) * stride,
                                 pixels + bottom * stride);
        bmp::ClearRowPadding(d, pixels, rows);
        return image;
    }
    std::vector<std::uint8_t> block(std::min(blockRows, rows) * stride);
    const auto outStep = static_cast<std::ptrdiff_t>(image->stride);
    for (std::size_t first = 0; first < rows; first += blockRows) {
        const std::size_t count = std::min(blockRows, rows - first);
        ReadExactly(file, layout.dataOffset + first * stride, {block.data(), count * stride});
        // File row i is picture row i from the bottom, or from the top in a top-down file.
        std::uint8_t* out = d.topDown ? image->Row(d.height - 1 - static_cast<int>(first))
                                      : image->Row(static_cast<int>(first));
        ConvertRows(d, block.data(), count, *image, out, d.topDown ? -outStep : outStep);
        told(first + count);
    }
    return image;
}

} // namespace

LoadedBmp LoadBmpFile(const std::string& fileName, const std::function<void(int)>& progress) {
    const bmp::DecodeLimits limits;
    const ReadOnlyFile file(fileName, limits.maxFileBytes);
    const std::vector<std::uint8_t> head = ReadHead(file);
    // A file that shrank since it was opened is as long as what could be read of it.
    const std::uint64_t size =
        head.size() < std::min<std::uint64_t>(file.Size(), kHeadBytes) ? head.size() : file.Size();
    const bmp::BmpLayout layout = bmp::ReadBmpLayout(head, size, limits);
    const bmp::BmpImage& d = layout.image;

    LoadedBmp loaded;
    loaded.compression = d.fileCompression;
    loaded.width = d.width;
    loaded.height = d.height;
    const bool rle = d.fileCompression == bmp::Compression::Rle8 ||
                     d.fileCompression == bmp::Compression::Rle4 ||
                     d.fileCompression == bmp::Compression::Rle24;
    const bool embedded =
        d.fileCompression == bmp::Compression::Jpeg || d.fileCompression == bmp::Compression::Png;
    if (!rle && !embedded) {
        loaded.image = ReadRows(file, layout, progress);
        return loaded;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(layout.dataSize));
    ReadExactly(file, layout.dataOffset, data);
    if (embedded) {
        loaded.embedded = std::move(data);
        return loaded;
    }
    loaded.image = NewImage(d);
    bmp::DecodeBmpPixels(layout, data, loaded.image->Pixels());
    return loaded;
}

} // namespace ximage3
