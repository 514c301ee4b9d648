#include "Backdrop.h"

#include "platform/graphics/Gdi.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace showcase {

int FreeIndex(TBitmap& picture, bool mayMerge) {
    if (picture.PixelFormat() != pf8bit) return -1;
    std::array<long long, 256> used{};
    const int width = picture.Width(), height = picture.Height();
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(picture.ScanLine(y));
        for (int x = 0; x < width; ++x) ++used[row[x]];
    }
    for (int index = 255; index >= 0; --index)
        if (used[std::size_t(index)] == 0) return index;
    if (!mayMerge) return -1;
    int least = 0;
    for (int index = 1; index < 256; ++index)
        if (used[std::size_t(index)] < used[std::size_t(least)]) least = index;
    const std::array<TColor, 256> colors = picture.PaletteColors();
    auto distance = [&](int a, int b) {
        const TColor p = colors[std::size_t(a)], q = colors[std::size_t(b)];
        const int dr = GetRValue(p) - GetRValue(q), dg = GetGValue(p) - GetGValue(q),
                  db = GetBValue(p) - GetBValue(q);
        return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    };
    int nearest = least == 0 ? 1 : 0;
    for (int index = 0; index < 256; ++index)
        if (index != least && distance(least, index) < distance(least, nearest)) nearest = index;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(picture.ScanLine(y));
        for (int x = 0; x < width; ++x)
            if (row[x] == least) row[x] = std::uint8_t(nearest);
    }
    return least;
}

void SetPaletteEntry(TBitmap& bitmap, int index, TColor color) {
    const std::array<TColor, 256> colors = bitmap.PaletteColors();
    LOGPALETTE palette{0x300, 256, {}};
    for (std::size_t i = 0; i < 256; ++i) {
        const TColor c = i == std::size_t(index) ? color : colors[i];
        palette.palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    bitmap.SetPalette(CreatePalette(&palette));
}

TRect BoundsWithout(TBitmap& bitmap, int backdrop) {
    int left = std::numeric_limits<int>::max(), right = -1, top = -1, bottom = -1;
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        int first = 0, last = width - 1;
        while (first < width && row[first] == backdrop) ++first;
        if (first == width) continue;
        while (row[last] == backdrop) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return {left, top, right + 1, bottom + 1};
}

std::unique_ptr<TBitmap> Cropped(TBitmap& bitmap, const TRect& rect) {
    auto part = std::make_unique<TBitmap>();
    part->Assign(&bitmap);
    part->SetSize(rect.Width(), rect.Height());
    for (int y = 0; y < rect.Height(); ++y)
        std::memcpy(part->ScanLine(y),
                    static_cast<const std::uint8_t*>(bitmap.ScanLine(rect.Top + y)) + rect.Left,
                    std::size_t(rect.Width()));
    return part;
}

} // namespace showcase
