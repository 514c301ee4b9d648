/*
 * Keeps a picture as one block of pixel memory with an optional palette, and gets at its pixels
 * and colours. Pixels is the gate to that memory: Row and ColorAt go through it, so a draw left as
 * indexes by DeferDraw is expanded before its bytes are seen. The constructor takes over the
 * palette handle and the destructor deletes it, so a second picture needs its own handle, as
 * CopyPalette makes.
 */
#include "platform/graphics/detail/BitmapImage.h"

#include "platform/core/Exception.h"
#include "platform/graphics/detail/ExpandIndexes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace ximage3 {

std::size_t BitmapImage::StrideFor(int width, TPixelFormat format) {
    // Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8
    // words, or 32 bytes.
    std::size_t bits = static_cast<std::size_t>(width) * BitsPerPixel(format);
    return (bits + 31) / 32 * 4;
}

namespace {
std::atomic<int> liveImages{0};
} // namespace

int BitmapImageCount() {
    return liveImages.load();
}

BitmapImage::BitmapImage(int w, int h, TPixelFormat f, HPALETTE pal, Contents contents)
    : width(w), height(h), format(f), stride(w < 0 ? 0 : StrideFor(w, f)), palette(pal) {
    // The destructor does not run when a constructor throws, so each failing path deletes the
    // palette itself. The live count is raised only on the paths that succeed.
    if (w < 0 || h < 0) {
        DeleteObject(palette);
        throw EInvalidGraphicOperation("Invalid image size");
    }
    if (w == 0 || h == 0) {
        ++liveImages;
        return;
    }
    // Dividing the limit avoids the product stride * h, which could overflow; h is positive here.
    if (stride > MaxBytes / static_cast<std::size_t>(h)) {
        DeleteObject(palette);
        throw EOutOfResources();
    }
    try {
        const std::size_t bytes = stride * static_cast<std::size_t>(h);
        bits_.reset(contents == Contents::Black ? new std::uint8_t[bytes]()
                                                : new std::uint8_t[bytes]);
    } catch (const std::bad_alloc&) {
        DeleteObject(palette);
        throw EOutOfResources();
    }
    if (f == pf32bit && contents == Contents::Black) // the fourth byte of a 32-bit pixel is 0xFF
        std::fill_n(reinterpret_cast<std::uint32_t*>(bits_.get()), stride / 4 * std::size_t(h),
                    0xFF000000u);
    ++liveImages;
}

std::uint8_t* BitmapImage::Pixels() const {
    if (deferredPending_) {
        // This const method changes shared state, so a pending draw has to be expanded before
        // several threads read rows, as AverageStretch does. The loop addresses bits_ directly
        // because Row would call back into here.
        deferredPending_ = false;
        const std::size_t w = std::size_t(width);
        for (int top = 0; top < height; ++top)
            platform::detail::ExpandIndexes(
                deferred_->indexes.data() + std::size_t(top) * w,
                reinterpret_cast<std::uint32_t*>(bits_.get() +
                                                 std::size_t(RowFromTop(top)) * stride),
                w, deferred_->table);
    }
    return bits_.get();
}

DeferredIndexes* BitmapImage::DeferDraw() {
    if (!bits_ || format != pf32bit) return nullptr;
    try {
        if (!deferred_) deferred_ = std::make_unique<DeferredIndexes>();
        deferred_->indexes.resize(std::size_t(width) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        return nullptr; // nothing was pending: a pending draw's storage has the size already
    }
    // Set before the caller has filled anything: a call to Pixels before the fill is complete
    // would expand stale indexes and clear the flag.
    deferredPending_ = true;
    return deferred_.get();
}

BitmapImage::~BitmapImage() {
    if (palette) DeleteObject(palette);
    --liveImages;
}

std::array<TColor, 256> BitmapImage::Colors() const {
    std::array<TColor, 256> colors{};
    PALETTEENTRY entries[256];
    // Without a palette n is 0 and every colour stays black.
    unsigned n = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
    for (unsigned i = 0; i < n; ++i)
        colors[i] = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    return colors;
}

int IndexAt(const std::uint8_t* row, int x, TPixelFormat format) {
    switch (format) {
    case pf1bit:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf4bit:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void SetIndexAt(std::uint8_t* row, int x, TPixelFormat format, int index) {
    switch (format) {
    case pf1bit: {
        // Only the pixel's own bit changes, the other seven being kept: x = 10 gives the mask 0x20
        // in byte 1.
        std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] =
            static_cast<std::uint8_t>(index & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case pf4bit: {
        std::uint8_t& b = row[x >> 1];
        b = static_cast<std::uint8_t>((x & 1) ? (b & 0xF0) | (index & 0x0F)
                                              : (b & 0x0F) | ((index & 0x0F) << 4));
        break;
    }
    default:
        row[x] = static_cast<std::uint8_t>(index);
    }
}

TColor BitmapImage::ColorAt(int x, int bottomUpRow, const std::array<TColor, 256>& colors) const {
    const std::uint8_t* row = Row(bottomUpRow);
    // Direct pixels are stored blue, green, red; colors is used only for indexed formats.
    switch (format) {
    case pf24bit:
        return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case pf32bit:
        return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
        return colors[static_cast<std::size_t>(IndexAt(row, x, format))];
    }
}

HPALETTE CopyPalette(HPALETTE palette) {
    if (!palette) return nullptr;
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries =
        static_cast<std::uint16_t>(GetPaletteEntries(palette, 0, 256, lp.palPalEntry));
    return CreatePalette(&lp);
}

HPALETTE MakePalette(const TColor* colors, int count) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = static_cast<std::uint16_t>(count);
    for (int i = 0; i < count; ++i)
        lp.palPalEntry[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
    return CreatePalette(&lp);
}

bool SamePalette(HPALETTE a, HPALETTE b) {
    // Also covers two null handles. A single null compares as a palette without entries.
    if (a == b) return true;
    PALETTEENTRY ea[256], eb[256];
    unsigned na = a ? GetPaletteEntries(a, 0, 256, ea) : 0;
    unsigned nb = b ? GetPaletteEntries(b, 0, 256, eb) : 0;
    // Past this check both arrays are filled up to na, so the loop reads no unset entry.
    if (na != nb) return false;
    for (unsigned i = 0; i < na; ++i)
        if (ea[i].peRed != eb[i].peRed || ea[i].peGreen != eb[i].peGreen ||
            ea[i].peBlue != eb[i].peBlue)
            return false;
    return true;
}

} // namespace ximage3
