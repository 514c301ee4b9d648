#include "platform/imaging/detail/ExifOrientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <libexif/exif-data.h>
#include <utility>

namespace ximage3 {

namespace imaging::detail {

int ReadExifOrientation(std::span<const std::uint8_t> app1) {
    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < sizeof kExifHeader || std::memcmp(app1.data(), kExifHeader, 6) != 0) return 1;
    ExifData* data = exif_data_new();
    if (!data) return 1;
    // Only the orientation is wanted: no maker notes taken apart, nothing "repaired".
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data, app1.data(), static_cast<unsigned int>(app1.size()));
    int orientation = 1;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(data));
    exif_data_unref(data);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

namespace {

// Pixel (x, y) of the source goes to (x', y') of the target, with x' = ax + bx * x + cx * y and
// y' = ay + by * x + cy * y: one of the eight symmetries of the rectangle, chosen once. The loop
// walks the target's rows, so that the writes run in order and the reads stride.
struct Mapping {
    long ax, bx, cx, ay, by, cy;
};

Mapping MappingFor(int orientation, long w, long h) {
    switch (orientation) {
    case 2:
        return {w - 1, -1, 0, 0, 0, 1};
    case 3:
        return {w - 1, -1, 0, h - 1, 0, -1};
    case 4:
        return {0, 1, 0, h - 1, 0, -1};
    case 5:
        return {0, 0, 1, 0, 1, 0};
    case 6:
        return {h - 1, 0, -1, 0, 1, 0};
    case 7:
        return {h - 1, 0, -1, w - 1, -1, 0};
    case 8:
        return {0, 0, 1, w - 1, -1, 0};
    default:
        return {0, 1, 0, 0, 0, 1};
    }
}

// Target rows are visited in bands of kTile, each band in tiles of kTile columns: a turn by a
// quarter reads the source down its columns, and a tile keeps the source rows it reads in cache.
constexpr int kTile = 64;

template <int Bytes>
void Remap(const DecodedImage& from, DecodedImage& to, const Mapping& m) {
    // Each target pixel's source through the inverse of the mapping: its coefficients are 0 and
    // +-1 and its determinant +-1, so the inverse is the adjugate times the determinant.
    const long det = m.bx * m.cy - m.cx * m.by; // +-1
    const std::ptrdiff_t stride = std::ptrdiff_t(from.Stride());
    // The step in the source per step of tx.
    const std::ptrdiff_t step = -m.by * det * stride + m.cy * det * Bytes;
    for (int band = 0; band < to.height; band += kTile) {
        const int bandEnd = std::min(to.height, band + kTile);
        for (int left = 0; left < to.width; left += kTile) {
            const int count = std::min(to.width, left + kTile) - left;
            for (int ty = band; ty < bandEnd; ++ty) {
                const long dx = left - m.ax;
                const long dy = ty - m.ay;
                const long x = (m.cy * dx - m.cx * dy) * det;
                const long y = (-m.by * dx + m.bx * dy) * det;
                const std::uint8_t* in = from.pixels.data() + y * stride + x * Bytes;
                std::uint8_t* out = to.Row(ty) + std::ptrdiff_t(left) * Bytes;
                for (int i = 0; i < count; ++i, out += Bytes, in += step)
                    std::memcpy(out, in, Bytes);
            }
        }
    }
}

} // namespace

DecodedImage ApplyExifOrientation(DecodedImage image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.Empty()) return image;
    DecodedImage turned;
    turned.layout = image.layout;
    turned.palette = std::move(image.palette);
    turned.transparentIndex = image.transparentIndex;
    turned.frameCount = image.frameCount;
    turned.rowsRead = image.rowsRead; // of the file's rows, wherever they now lie
    const bool swaps = orientation >= 5;
    turned.width = swaps ? image.height : image.width;
    turned.height = swaps ? image.width : image.height;
    turned.pixels.resize(image.pixels.size());
    const Mapping m = MappingFor(orientation, image.width, image.height);
    switch (BytesPerPixel(image.layout)) {
    case 1:
        Remap<1>(image, turned, m);
        break;
    case 3:
        Remap<3>(image, turned, m);
        break;
    default:
        Remap<4>(image, turned, m);
        break;
    }
    return turned;
}

} // namespace imaging::detail

} // namespace ximage3
