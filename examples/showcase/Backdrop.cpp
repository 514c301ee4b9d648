/*
 * Keeps a picture's pixels apart from the area around them, by a palette index the picture does
 * not use or by an 8-bit mask that is 0 outside it. FreeIndex finds or makes such an index, and
 * ClearAroundIndexed builds on it with FillOutside and SetPaletteEntry. ClearAround and OnBackdrop
 * need no free index, since they write colour or alpha into wider pixels. Pixels are reached row
 * by row through ScanLine, and a mask must be at least as large as the bitmap it goes with.
 */
#include "Backdrop.h"

#include "ShowcaseSupport.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TCanvas.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace showcase {

int FreeIndex(TBitmap& picture, bool mayMerge, TBitmap* inside) {
    if (picture.PixelFormat() != pf8bit) return -1;
    std::array<long long, 256> used{};
    const int width = picture.Width(), height = picture.Height();
    auto insideRow = [&](int y) {
        return inside ? static_cast<const std::uint8_t*>(inside->ScanLine(y)) : nullptr;
    };
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(picture.ScanLine(y));
        const std::uint8_t* in = insideRow(y);
        // Adds 1 for a pixel that counts and 0 for one the mask leaves out.
        for (int x = 0; x < width; ++x) used[row[x]] += !in || in[x];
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
        // A squared distance weighted by channel: a difference of 10 counts 400 in green, 300 in
        // blue and 200 in red.
        return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    };
    // The search must start from another index than the least used one, which would be its own
    // nearest at distance 0.
    int nearest = least == 0 ? 1 : 0;
    for (int index = 0; index < 256; ++index)
        if (index != least && distance(least, index) < distance(least, nearest)) nearest = index;
    // Only pixels that counted are moved. Those outside the mask may still hold the returned
    // index, which suits ClearAroundIndexed, as it gives them that index anyway.
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(picture.ScanLine(y));
        const std::uint8_t* in = insideRow(y);
        for (int x = 0; x < width; ++x)
            if (row[x] == least && (!in || in[x])) row[x] = std::uint8_t(nearest);
    }
    return least;
}

void SetPaletteEntry(TBitmap& bitmap, int index, TColor color) {
    const std::array<TColor, 256> colors = bitmap.PaletteColors();
    // The palette is set as a whole, so the other 255 entries are carried over from the present
    // colours.
    LOGPALETTE palette{0x300, 256, {}};
    for (std::size_t i = 0; i < 256; ++i) {
        const TColor c = i == std::size_t(index) ? color : colors[i];
        palette.palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    bitmap.SetPalette(CreatePalette(&palette));
}

std::unique_ptr<TBitmap> OpaquePixels(const imaging::DecodedImage& image) {
    // Rgb24 has no alpha, so no pixel of it can be clear.
    if (image.layout == imaging::Layout::Rgb24 || image.Empty()) return nullptr;
    auto opaque = std::make_unique<TBitmap>();
    opaque->SetPixelFormat(pf8bit);
    opaque->SetSize(image.width, image.height);
    bool clear = false;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* from = image.Row(y);
        auto* to = static_cast<std::uint8_t*>(opaque->ScanLine(y));
        for (int x = 0; x < image.width; ++x) {
            // Rgba32 keeps alpha in the fourth byte of each pixel; otherwise the pixel is an index
            // and its palette entry holds the alpha.
            const std::uint8_t alpha = image.layout == imaging::Layout::Rgba32
                                           ? from[4 * x + 3]
                                           : image.palette[from[x]].alpha;
            // Partly transparent pixels count as the picture's: alpha 1 gives 1, and only alpha 0
            // gives 0.
            to[x] = alpha != 0;
            clear |= alpha == 0;
        }
    }
    return clear ? std::move(opaque) : nullptr;
}

bool UsesIndex(TBitmap& bitmap, int index) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        // The search stops at the width, so padding bytes at the end of a scan line cannot match.
        if (std::memchr(row, index, std::size_t(bitmap.Width()))) return true;
    }
    return false;
}

void PaintCheckerboard(TBitmap& bitmap, int width, int height) {
    // A bitmap that already has this size is taken as painted, so anything else drawn into it
    // would stay.
    if (bitmap.Width() == width && bitmap.Height() == height) return;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    for (int y = 0; y < height; y += CheckSize)
        for (int x = 0; x < width; x += CheckSize) {
            // The parity of column plus row alternates the greys: squares (0, 0) and (1, 1) are
            // light, (1, 0) is dark.
            canvas->Brush()->SetColor((x / CheckSize + y / CheckSize) % 2 ? CheckDark : CheckLight);
            canvas->FillRect({x, y, x + CheckSize, y + CheckSize});
        }
}

TRect BoundsWithout(TBitmap& bitmap, int backdrop) {
    int left = std::numeric_limits<int>::max(), right = -1, top = -1, bottom = -1;
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        int first = 0, last = width - 1;
        while (first < width && row[first] == backdrop) ++first;
        // Skipping rows of nothing but backdrop also guarantees that the backward scan below
        // stops, at `first` at the latest, without a bounds check.
        if (first == width) continue;
        while (row[last] == backdrop) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    // Right and bottom are exclusive: pixels in columns 3 to 5 give Left 3 and Right 6, a width of
    // 3.
    return {left, top, right + 1, bottom + 1};
}

std::unique_ptr<TBitmap> Cropped(TBitmap& bitmap, const TRect& rect) {
    auto part = std::make_unique<TBitmap>();
    // Assign brings the pixel format and palette along; the size is then cut down and every row
    // overwritten. The rectangle must lie within the bitmap.
    part->Assign(&bitmap);
    part->SetSize(rect.Width(), rect.Height());
    for (int y = 0; y < rect.Height(); ++y)
        std::memcpy(part->ScanLine(y),
                    static_cast<const std::uint8_t*>(bitmap.ScanLine(rect.Top + y)) + rect.Left,
                    std::size_t(rect.Width()));
    return part;
}

void FillOutside(TBitmap& bitmap, TBitmap& inside, int index) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        const auto* in = static_cast<const std::uint8_t*>(inside.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            if (!in[x]) row[x] = std::uint8_t(index);
    }
}

std::unique_ptr<TBitmap> ClearAroundIndexed(TBitmap& part, TBitmap& inside) {
    auto clear = std::make_unique<TBitmap>();
    clear->Assign(&part);
    // Has to run before FillOutside. With merging allowed, an 8-bit part always yields an index,
    // and afterwards no pixel inside the mask uses it, so recolouring its entry leaves the
    // picture's pixels alone.
    const int index = FreeIndex(*clear, true, &inside);
    FillOutside(*clear, inside, index);
    SetPaletteEntry(*clear, index, Backdrop);
    clear->SetTransparentIndex(index);
    return clear;
}

imaging::DecodedImage ClearAround(TBitmap& part, TBitmap& inside) {
    imaging::DecodedImage image;
    image.width = part.Width();
    image.height = part.Height();
    image.layout = imaging::Layout::Rgba32;
    image.pixels.resize(image.Stride() * std::size_t(image.height));
    const std::array<TColor, 256> colors = part.PaletteColors();
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(part.ScanLine(y));
        const auto* in = static_cast<const std::uint8_t*>(inside.ScanLine(y));
        std::uint8_t* to = image.Row(y);
        for (int x = 0; x < image.width; ++x, to += 4) {
            // Clear pixels still carry the Backdrop colour, so a viewer that ignores alpha shows
            // the background there.
            const TColor c = in[x] ? colors[row[x]] : Backdrop;
            to[0] = GetRValue(c), to[1] = GetGValue(c), to[2] = GetBValue(c);
            to[3] = in[x] ? 255 : 0;
        }
    }
    return image;
}

std::unique_ptr<TBitmap> OnBackdrop(TBitmap& part, TBitmap& inside) {
    auto shown = std::make_unique<TBitmap>();
    shown->Assign(&part);
    // At 24 bits the background colour can be written straight into the pixels, without taking a
    // palette entry from the picture.
    shown->SetPixelFormat(pf24bit);
    for (int y = 0; y < shown->Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(shown->ScanLine(y));
        const auto* in = static_cast<const std::uint8_t*>(inside.ScanLine(y));
        // A 24-bit scan line stores blue, green, red, the reverse of the order in ClearAround.
        for (int x = 0; x < shown->Width(); ++x)
            if (!in[x])
                row[3 * x] = GetBValue(Backdrop), row[3 * x + 1] = GetGValue(Backdrop),
                        row[3 * x + 2] = GetRValue(Backdrop);
    }
    return shown;
}

} // namespace showcase
