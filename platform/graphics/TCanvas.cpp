/*
 * Draws pictures, filled rectangles, single pixels and text into a bitmap's pixel memory. A
 * drawing operation clips to the target, calls WritablePixels so that a shared picture is copied
 * before it changes, writes rows found by their distance from the top, and reports through
 * Changed. TargetPixel turns a colour into what the target stores, which for palette formats is
 * the nearest entry. StretchDraw either averages straight into the target or samples a temporary
 * bitmap that Draw then places, so Draw holds the conversions between formats.
 */
#include "platform/graphics/TCanvas.h"

#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/detail/AverageStretch.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/ColorQuantizer.h"
#include "platform/graphics/detail/ExpandIndexes.h"
#include "platform/graphics/detail/TextRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ximage3 {

namespace {

// A colour of the target: an index into its palette, or the colour itself.
struct TargetPixel {
    TPixelFormat format;
    // A copy taken when the object is made; a palette set on the bitmap later is not seen.
    std::array<TColor, 256> palette;
    // 0 for 24 and 32 bits, where no index is looked up.
    int paletteSize;

    int IndexOf(TColor c) const { return NearestColorIndex(palette.data(), paletteSize, c); }

    // Here row is the start of the whole row and x counts pixels; x is not checked, so callers
    // clip first.
    void Put(std::uint8_t* row, int x, TColor c) const {
        switch (format) {
        case pf24bit:
            row += 3 * x;
            row[0] = GetBValue(c), row[1] = GetGValue(c), row[2] = GetRValue(c);
            break;
        case pf32bit:
            row += 4 * x;
            row[0] = GetBValue(c), row[1] = GetGValue(c), row[2] = GetRValue(c), row[3] = 0xFF;
            break;
        default:
            // Searches the palette on each call, which is why loops over indexed pictures build a
            // table first.
            SetIndexAt(row, x, format, IndexOf(c));
        }
    }
};

// The 32-bit pixels of the first `count` palette colours, fourth byte 0xFF.
void PixelTable(const std::array<TColor, 256>& colors, int count, std::uint32_t* table) {
    // Pure red, 0x0000FF as a TColor, becomes 0xFFFF0000. On a little-endian machine the bytes
    // then lie blue, green, red, 0xFF, so the first three also serve as a 24-bit pixel.
    for (std::size_t i = 0; i < std::size_t(count); ++i)
        table[i] = 0xFF000000u | std::uint32_t(GetBValue(colors[i])) |
                   std::uint32_t(GetGValue(colors[i])) << 8 |
                   std::uint32_t(GetRValue(colors[i])) << 16;
}

TargetPixel TargetOf(const TBitmap& bitmap) {
    TPixelFormat f = bitmap.PixelFormat();
    return {f, bitmap.PaletteColors(), f <= pf8bit ? 1 << BitsPerPixel(f) : 0};
}

// Text is laid out and rasterised by the toolkit: the widget set in use installs itself.
TTextRenderer& Renderer() {
    // Measuring text needs the renderer as well, so it raises the same exception when none is
    // installed.
    if (TTextRenderer* renderer = TextRenderer()) return *renderer;
    throw EInvalidGraphicOperation("Text output needs the application object");
}

LOGFONT FontRecord(TFont& font) {
    LOGFONT lf{};
    GetObject(font.Handle(), sizeof lf, &lf);
    return lf;
}

} // namespace

TCanvas::TCanvas(TBitmap* target) : target_(target) {}

TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
    if (OnChange) OnChange();
}

// Copies the picture unscaled with its top left corner at x, y, which may lie outside the target.
// It picks the cheapest way the two formats allow: kept indexes, a table lookup, a plain copy or a
// conversion pixel by pixel.
void TCanvas::Draw(int x, int y, TBitmap* graphic) {
    if (!graphic || graphic->Empty() || target_->Empty()) return;
    const int w = graphic->Width(), h = graphic->Height();
    const int W = target_->Width(), H = target_->Height();
    // Clip the source rectangle to the target, in 64 bits so that no offset overflows.
    const long long lx = x, ly = y;
    if (lx >= W || ly >= H || lx + w <= 0 || ly + h <= 0) return;
    // The limits are in source coordinates. With x = -3, a source 10 wide and a target 5 wide, x0
    // is 3 and x1 is min(10, 5 + 3) = 8, so source columns 3 to 7 land on target columns 0 to 4.
    const int x0 = static_cast<int>(std::max(0LL, -lx)), y0 = static_cast<int>(std::max(0LL, -ly));
    const int x1 = static_cast<int>(std::min<long long>(w, W - lx));
    const int y1 = static_cast<int>(std::min<long long>(h, H - ly));

    // The source picture is held on to: a draw onto a shared picture of itself copies the
    // target first, and the rows are still read from the picture as it was.
    const BitmapImage& source = BitmapAccess::Image(*graphic);
    const std::uint8_t* srcBits = graphic->PixelMemory();
    const std::size_t srcStride = static_cast<std::size_t>(graphic->Stride());
    const TPixelFormat sf = graphic->PixelFormat(), df = target_->PixelFormat();
    auto srcRow = [&](int top) {
        return srcBits + std::size_t(source.RowFromTop(top)) * srcStride;
    };
    const auto srcColors = graphic->PaletteColors();

    // An 8-bit picture over the whole of a bitmap that defers draws: its indexes are kept for the
    // display, and the pixels they replace need not be brought up to date first.
    if (sf == pf8bit && df == pf32bit && x1 - x0 == W && y1 - y0 == H) {
        // Null means that the bitmap does not defer draws, and the ordinary path below does the
        // work.
        if (DeferredIndexes* kept = BitmapAccess::DeferDraw(*target_)) {
            // The kept indexes are packed W to a row from the top row down, without the padding
            // and the bottom-up order of the picture.
            for (int r = 0; r < H; ++r)
                std::memcpy(kept->indexes.data() + std::size_t(r) * std::size_t(W),
                            srcRow(y0 + r) + x0, std::size_t(W));
            // All 256 entries are filled, so whatever index a pixel holds finds a colour.
            PixelTable(srcColors, 256, kept->table);
            Changed();
            return;
        }
    }

    // Must come before `destination` is taken, because it may swap in a new picture and the
    // reference would then point at the old one.
    std::uint8_t* dstBits = target_->WritablePixels();
    const std::size_t dstStride = static_cast<std::size_t>(target_->Stride());
    const BitmapImage& destination = BitmapAccess::Image(*target_);
    auto dstRow = [&](int top) {
        return dstBits + std::size_t(destination.RowFromTop(top)) * dstStride;
    };
    if (sf <= pf8bit) {
        // Indexed source: one table from source index to what the target stores.
        const int n = 1 << BitsPerPixel(sf);
        if (df == pf32bit || df == pf24bit) {
            std::uint32_t lut[256];
            PixelTable(srcColors, n, lut);
            for (int r = y0; r < y1; ++r) {
                const std::uint8_t* in = srcRow(r);
                // Adding y turns a source row into a target row: with y = -2 the loop starts at r
                // = 2, which is target row 0.
                std::uint8_t* out = dstRow(y + r);
                if (df == pf32bit && sf == pf8bit) {
                    auto* out32 = reinterpret_cast<std::uint32_t*>(out) + x;
                    platform::detail::ExpandIndexes(in + x0, out32 + x0, std::size_t(x1 - x0), lut);
                } else {
                    // For a 24-bit target only the blue, green and red bytes of the table entry
                    // are copied, so the next pixel is not overwritten.
                    const int bpp = df == pf32bit ? 4 : 3;
                    for (int c = x0; c < x1; ++c)
                        std::memcpy(out + std::size_t(x + c) * bpp, &lut[IndexAt(in, c, sf)],
                                    std::size_t(bpp));
                }
            }
        } else {
            std::uint8_t lut[256];
            // With equal palettes the indexes go over unchanged. A colour search would merge
            // entries that hold the same colour.
            const bool same = SamePalette(graphic->Palette(), target_->Palette());
            const TargetPixel target = TargetOf(*target_);
            // One palette search for each possible index, at most 256, instead of one for each
            // pixel.
            for (int i = 0; i < n; ++i)
                lut[i] =
                    static_cast<std::uint8_t>(same ? i : target.IndexOf(srcColors[std::size_t(i)]));
            for (int r = y0; r < y1; ++r) {
                const std::uint8_t* in = srcRow(r);
                std::uint8_t* out = dstRow(y + r);
                if (sf == pf8bit && df == pf8bit) {
                    if (same)
                        std::memcpy(out + x + x0, in + x0, std::size_t(x1 - x0));
                    else
                        for (int c = x0; c < x1; ++c) out[x + c] = lut[in[c]];
                } else {
                    // Pixels of 1 and 4 bits share bytes with their neighbours, so they are read
                    // and written one at a time.
                    for (int c = x0; c < x1; ++c)
                        SetIndexAt(out, x + c, df, lut[IndexAt(in, c, sf)]);
                }
            }
        }
    } else {
        const TargetPixel target = TargetOf(*target_);
        const int bpp = sf == pf32bit ? 4 : 3;
        for (int r = y0; r < y1; ++r) {
            const std::uint8_t* in = srcRow(r);
            std::uint8_t* out = dstRow(y + r);
            for (int c = x0; c < x1; ++c) {
                const std::uint8_t* p = in + std::size_t(c) * bpp;
                // The stored order is blue, green, red, hence the reversed arguments. On a palette
                // target each pixel gets its nearest entry, without dithering.
                target.Put(out, x + c, RGB(p[2], p[1], p[0]));
            }
        }
    }
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap* graphic) {
    if (!graphic) return;
    StretchDraw(rect, graphic, {0, 0, graphic->Width(), graphic->Height()});
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap* graphic, const TRect& source) {
    if (!graphic || graphic->Empty() || target_->Empty()) return;
    // Worked out in 64 bits, since the difference of two int edges can overflow. Empty and
    // reversed rectangles draw nothing.
    const long long rw = (long long)rect.Right - rect.Left, rh = (long long)rect.Bottom - rect.Top;
    if (rw <= 0 || rh <= 0) return;
    // Cuts the source to the graphic, but leaves rect as it is: what remains of the source is
    // stretched over the full rectangle.
    const TRect from{std::max(0, source.Left), std::max(0, source.Top),
                     std::min(graphic->Width(), source.Right),
                     std::min(graphic->Height(), source.Bottom)};
    if (from.Width() <= 0 || from.Height() <= 0) return;
    const bool whole = from.Width() == graphic->Width() && from.Height() == graphic->Height();
    // At the original size no sampling is needed, and Draw can take its faster paths.
    if (whole && rw == graphic->Width() && rh == graphic->Height())
        return Draw(rect.Left, rect.Top, graphic);
    // Only the part of the rectangle inside the target is drawn.
    const int l = static_cast<int>(std::max<long long>(0, rect.Left));
    const int t = static_cast<int>(std::max<long long>(0, rect.Top));
    const int r = static_cast<int>(std::min<long long>(target_->Width(), rect.Right));
    const int b = static_cast<int>(std::min<long long>(target_->Height(), rect.Bottom));
    if (l >= r || t >= b) return;
    const long long w = from.Width(), h = from.Height();
    const BitmapImage& image = BitmapAccess::Image(*graphic);
    // Averaging needs a target that stores colours, and a size smaller in at least one direction.
    // Everything else, including an enlargement under smAverage, takes the nearest pixel.
    if (stretchMode_ == smAverage && target_->PixelFormat() >= pf24bit && (rw < w || rh < h)) {
        // A draw of a bitmap onto itself reads the picture as it was: a shared copy is kept.
        TBitmap held;
        held.Assign(graphic);
        // Because `held` shares the picture, drawing a bitmap onto itself makes this call split
        // off a new block for the target, and the averaging reads the old one.
        target_->WritablePixels(); // a shared picture is copied before its rows are written
        AverageStretch(BitmapAccess::Image(held), from, rect, {l, t, r, b},
                       BitmapAccess::Image(*target_));
        Changed();
        return;
    }
    // The source pixels under the centres are sampled into a bitmap of the graphic's format and
    // palette, which then goes through Draw.
    TBitmap sampled;
    sampled.Assign(graphic);
    // Gives the temporary its size while keeping format and palette. The pixels carried over are
    // all overwritten below.
    sampled.SetSize(r - l, b - t);
    const TPixelFormat f = graphic->PixelFormat();
    const int bits = BitsPerPixel(f);
    // The source column under the centre of each target column, counted from the rectangle.
    std::vector<int> columns(std::size_t(r - l));
    // Centres are compared in doubled units to stay in whole numbers. Shrinking 4 columns to 2
    // gives 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. Counting from rect.Left and not from l keeps the
    // picture from shifting when its left part is clipped.
    for (int x = l; x < r; ++x)
        columns[std::size_t(x - l)] =
            from.Left + static_cast<int>(((2 * (x - (long long)rect.Left) + 1) * w) / (2 * rw));
    const std::uint8_t* src = graphic->PixelMemory();
    // If the clipped size equals the graphic's, SetSize did nothing and the picture is still
    // shared. This call then makes the copy, so writing to dst leaves the rows behind src intact.
    std::uint8_t* dst = sampled.WritablePixels();
    const std::size_t srcStride = std::size_t(graphic->Stride());
    const std::size_t dstStride = std::size_t(sampled.Stride());
    const BitmapImage& destination = BitmapAccess::Image(sampled);
    for (int y = t; y < b; ++y) {
        // The same centre rule as for the columns, with the height of the unclipped rectangle.
        const int sy =
            from.Top + static_cast<int>(((2 * (y - (long long)rect.Top) + 1) * h) / (2 * rh));
        const std::uint8_t* in = src + std::size_t(image.RowFromTop(sy)) * srcStride;
        std::uint8_t* out = dst + std::size_t(destination.RowFromTop(y - t)) * dstStride;
        // From 8 bits up a pixel is whole bytes and can be copied without looking at its format.
        if (bits >= 8) {
            const std::size_t bpp = std::size_t(bits / 8);
            for (std::size_t c = 0; c < columns.size(); ++c)
                std::memcpy(out + c * bpp, in + std::size_t(columns[c]) * bpp, bpp);
        } else {
            for (std::size_t c = 0; c < columns.size(); ++c)
                SetIndexAt(out, int(c), f, IndexAt(in, columns[c], f));
        }
    }
    // Converts to the target's format and calls Changed, so neither is done here.
    Draw(l, t, &sampled);
}

void TCanvas::FillRect(const TRect& rect) {
    if (target_->Empty()) return;
    const int W = target_->Width(), H = target_->Height();
    const int l = std::max(0, rect.Left), t = std::max(0, rect.Top);
    const int r = std::min(W, rect.Right), b = std::min(H, rect.Bottom);
    // A rectangle that is empty, reversed or wholly outside ends here, without a call to Changed.
    if (l >= r || t >= b) return;
    target_->WritablePixels(); // a shared picture is copied before its rows are written
    const BitmapImage& image = BitmapAccess::Image(*target_);
    const TargetPixel target = TargetOf(*target_);
    // The brush style is not consulted, so bsClear fills as well.
    const TColor color = ColorToRGB(brush_.Color());
    for (int y = t; y < b; ++y) {
        std::uint8_t* row = image.Row(image.RowFromTop(y));
        for (int x = l; x < r; ++x) target.Put(row, x, color);
    }
    Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    // clNone marks a position without a pixel. Reading makes no private copy of a shared picture.
    if (target_->Empty() || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height())
        return clNone;
    const BitmapImage& image = BitmapAccess::Image(*target_);
    return image.ColorAt(x, image.RowFromTop(y), image.Colors());
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    // Positions outside are ignored without an exception and without a call to Changed.
    if (target_->Empty() || x < 0 || y < 0 || x >= target_->Width() || y >= target_->Height())
        return;
    target_->WritablePixels(); // a shared picture is copied before its rows are written
    const BitmapImage& image = BitmapAccess::Image(*target_);
    std::uint8_t* row = image.Row(image.RowFromTop(y));
    TargetOf(*target_).Put(row, x, ColorToRGB(color));
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (target_->Empty() || text.empty()) return;
    const TargetPixel target = TargetOf(*target_);
    const bool indexed = target.format <= pf8bit;
    // Done before WritablePixels, so that a missing renderer raises its exception while the
    // picture is still untouched and shared.
    const TextMask mask = Renderer().RenderText(FontRecord(font_), x, y, text, !indexed);
    const int W = target_->Width(), H = target_->Height();
    target_->WritablePixels(); // a shared picture is copied before its rows are written
    const BitmapImage& image = BitmapAccess::Image(*target_);
    const TColor ink = ColorToRGB(font_.Color());
    const TColor back = ColorToRGB(brush_.Color());
    const bool opaque = brush_.Style() != bsClear;
    // Looked up once, as the ink is the same for the whole text.
    const int inkIndex = indexed ? target.IndexOf(ink) : 0;
    for (int my = 0; my < mask.height; ++my) {
        const int ty = mask.top + my;
        // The mask may reach past any edge of the target, so its rows and columns are tested one
        // by one.
        if (ty < 0 || ty >= H) continue;
        std::uint8_t* row = image.Row(image.RowFromTop(ty));
        for (int mx = 0; mx < mask.width; ++mx) {
            const int tx = mask.left + mx;
            if (tx < 0 || tx >= W) continue;
            const std::size_t at = std::size_t(my) * std::size_t(mask.width) + std::size_t(mx);
            const int coverage = mask.ink[at];
            // The background goes down before the ink, so that partly covered pixels below blend
            // with the brush colour and not with the old picture.
            if (opaque && mask.cell[at]) target.Put(row, tx, back);
            if (!coverage) continue;
            if (indexed) {
                // An index cannot be blended, so a pixel takes the ink from half coverage on: 128
                // sets it, 127 leaves it.
                if (coverage >= 128) SetIndexAt(row, tx, target.format, inkIndex);
                continue;
            }
            const int bpp = target.format == pf32bit ? 4 : 3;
            std::uint8_t* p = row + std::size_t(tx) * std::size_t(bpp);
            // Adding 127 rounds to the nearest value. With 200 under, 0 over and coverage 128 this
            // is (200 * 127 + 127) / 255 = 100; coverage 255 gives the ink exactly.
            auto mix = [&](std::uint8_t under, std::uint8_t over) {
                return static_cast<std::uint8_t>(
                    (under * (255 - coverage) + over * coverage + 127) / 255);
            };
            // Only three bytes are mixed; the fourth byte of a 32-bit pixel keeps its value.
            p[0] = mix(p[0], GetBValue(ink));
            p[1] = mix(p[1], GetGValue(ink));
            p[2] = mix(p[2], GetRValue(ink));
        }
    }
    // Called even when the whole mask fell outside the target.
    Changed();
}

int TCanvas::TextWidth(const std::string& text) {
    // Measuring does not look at the target, so it also works on an empty bitmap.
    return Renderer().MeasureText(FontRecord(font_), text).width;
}

int TCanvas::TextHeight(const std::string& text) {
    return Renderer().MeasureText(FontRecord(font_), text).height;
}

} // namespace ximage3
