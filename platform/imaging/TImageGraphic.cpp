/*
 * Holds the format-independent half of a picture graphic: loading, saving, assigning and the
 * conversions between DecodedImage and TBitmap. A load runs the format's Decode, then
 * CheckDecodedImage, and only then replaces image_; a save encodes the whole picture before it
 * writes the file. Both conversions turn the rows over, since a bitmap's memory starts with the
 * bottom row, and swap red and blue for true colour. Loading and saving report psStarting first
 * and psEnding last, on a failure in between too.
 */
#include "platform/imaging/TImageGraphic.h"

#include "platform/core/Exception.h"
#include "platform/core/FileIO.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace ximage3 {

using imaging::DecodedImage;
using imaging::Layout;

namespace {

// Index of pixel x in a 1-, 4- or 8-bit row, most significant bits first.
int IndexIn(const std::uint8_t* row, int x, int bits) {
    if (bits == 8) return row[x];
    // The even pixel is the high half of its byte: x = 2 reads byte 1 shifted by 4, x = 3 the same
    // byte unshifted.
    if (bits == 4) return (row[x >> 1] >> ((1 - (x & 1)) * 4)) & 0x0F;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// a over b, for alpha a of 255: rounded to nearest.
std::uint8_t Over(std::uint8_t value, std::uint8_t alpha, std::uint8_t background) {
    // Value 100 with alpha 128 on 255 mixes to 12800 + 32385 = 45185, and (45185 + 127) / 255
    // gives 177.
    const int mixed = value * alpha + background * (255 - alpha);
    return static_cast<std::uint8_t>((mixed + 127) / 255);
}

} // namespace

void CheckDecodedImage(const DecodedImage& image) {
    // Negative sizes are refused first, as the product below is taken in std::size_t. A width of 0
    // needs a height of 0.
    if (image.width < 0 || image.height < 0 || (image.width == 0) != (image.height == 0))
        throw EInvalidGraphicOperation("Invalid picture size");
    if (image.pixels.size() != image.Stride() * std::size_t(image.height))
        throw EInvalidGraphicOperation("Picture pixels do not fit its size");
    if (image.layout != Layout::Indexed8) return;
    // An empty picture needs no palette, and max_element over no pixels would give an end iterator
    // that must not be read.
    if (image.Empty()) return;
    if (image.palette.empty() || image.palette.size() > 256)
        throw EInvalidGraphicOperation("A palette picture needs 1 to 256 colours");
    // A negative index passes: it stands for no transparent colour.
    if (image.transparentIndex >= int(image.palette.size()))
        throw EInvalidGraphicOperation("Transparent index outside the palette");
    // The highest index stands for all pixels: with 16 colours, 15 passes and 16 raises.
    const auto highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (highest >= image.palette.size())
        throw EInvalidGraphicOperation("Pixel index outside the palette");
}

DecodedImage DecodedFromBitmap(const TBitmap& bitmap) {
    DecodedImage image;
    if (bitmap.Empty()) return image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    const TPixelFormat format = bitmap.PixelFormat();
    const std::uint8_t* bottom = bitmap.PixelMemory();
    const std::size_t stride = std::size_t(bitmap.Stride());
    // Counts on TPixelFormat listing the palette formats before the deeper ones.
    if (format <= pf8bit) {
        image.layout = Layout::Indexed8;
        const int bits = BitsPerPixel(format);
        // A null buffer asks for the number of entries only; the clamp then keeps at least one
        // colour, as CheckDecodedImage demands, and at most 16 for 4 bits.
        unsigned count = GetPaletteEntries(bitmap.Palette(), 0, 256, nullptr);
        count = std::clamp(count, 1u, 1u << bits);
        const auto colors = bitmap.PaletteColors();
        image.palette.resize(count);
        for (unsigned i = 0; i < count; ++i)
            image.palette[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]),
                                255};
        // The writers of formats with transparency write it so; the others its colour.
        if (bitmap.TransparentIndex() >= 0 && unsigned(bitmap.TransparentIndex()) < count) {
            image.transparentIndex = bitmap.TransparentIndex();
            image.palette[std::size_t(image.transparentIndex)].alpha = 0;
        }
        image.pixels.resize(image.Stride() * std::size_t(image.height));
        for (int top = 0; top < image.height; ++top) {
            // Row 0 of a picture of height 3 is the third row in the bitmap's memory.
            const std::uint8_t* from = bottom + std::size_t(image.height - 1 - top) * stride;
            std::uint8_t* to = image.Row(top);
            if (bits == 8) {
                std::memcpy(to, from, std::size_t(image.width));
            } else {
                for (int x = 0; x < image.width; ++x) to[x] = std::uint8_t(IndexIn(from, x, bits));
            }
            // A palette shorter than the format allows: indexes past it are its last colour's.
            if (count < (1u << bits))
                for (int x = 0; x < image.width; ++x)
                    to[x] = std::min<std::uint8_t>(to[x], count - 1);
        }
        return image;
    }
    image.layout = Layout::Rgb24;
    // The fourth byte of a 32-bit pixel is stepped over, so alpha is not carried into the Rgb24
    // picture.
    const int step = format == pf32bit ? 4 : 3;
    image.pixels.resize(image.Stride() * std::size_t(image.height));
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* from = bottom + std::size_t(image.height - 1 - top) * stride;
        std::uint8_t* to = image.Row(top);
        for (int x = 0; x < image.width; ++x, from += step, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return image;
}

imaging::DecodeLimits& TImageGraphic::DefaultLimits() {
    // Made on the first call, so that a graphic constructed during static initialisation finds it
    // ready. Limits is a copy of it, so later changes do not reach graphics that already exist.
    static imaging::DecodeLimits limits;
    return limits;
}

std::string TImageGraphic::TruncationNote() const {
    // Past this line the picture is not empty, so Height() is not 0 in the division. 199 of 200
    // rows then give 99.
    if (!Truncated()) return {};
    // Rounded down, so that a picture missing only its last row does not say 100 %.
    const long long percent = (long long)RowsRead() * 100 / Height();
    return "truncated: " + std::to_string(percent) + " % of the rows";
}

void TImageGraphic::LoadFromFile(const std::string& fileName) {
    // A file that cannot be read raises here, before psStarting is reported.
    LoadFromBytes(ReadFileBytes(fileName, Limits.maxFileBytes), fileName);
}

void TImageGraphic::LoadFromBytes(std::span<const std::uint8_t> bytes,
                                  const std::string& fileName) {
    Progress(psStarting, 0, "Reading");
    DecodedImage decoded;
    std::optional<std::string> fault; // why the bytes are not a picture of this format
    try {
        decoded =
            Decode(bytes, Limits, [this](int percent) { Progress(psRunning, percent, "Reading"); });
        // Raises EInvalidGraphicOperation for an inconsistent result, which the second catch turns
        // into a fault of the file.
        CheckDecodedImage(decoded);
    } catch (const EInvalidGraphic& e) {
        fault = e.Reason.empty() ? e.Message : e.Reason;
    } catch (const EInvalidGraphicOperation& e) {
        fault = e.Message;
    } catch (...) {
        // Other exceptions, such as std::bad_alloc, say nothing about the file's format and go on
        // unchanged once the progress is ended.
        Progress(psEnding, 100, "Reading");
        throw;
    }
    // Ended either way, so that a progress bar does not stay up after a fault.
    Progress(psEnding, 100, "Reading");
    if (fault)
        throw EInvalidGraphic(fileName + " is not a valid " + FormatName() + " picture: " + *fault,
                              *fault, fileName);
    image_ = std::move(decoded);
}

void TImageGraphic::SaveToFile(const std::string& fileName) const {
    if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    Progress(psStarting, 0, "Writing");
    try {
        const std::vector<std::uint8_t> bytes =
            Encode(image_, [this](int percent) { Progress(psRunning, percent, "Writing"); });
        WriteFileReplacing(fileName, bytes);
    } catch (...) {
        Progress(psEnding, 100, "Writing");
        throw;
    }
    Progress(psEnding, 100, "Writing");
}

void TImageGraphic::SetImage(DecodedImage image) {
    // Checked before the move, so a refused picture leaves the current one in place.
    CheckDecodedImage(image);
    image_ = std::move(image);
}

void TImageGraphic::Assign(const TPersistent* Source) {
    if (!Source) {
        image_ = {};
        return;
    }
    if (Source == this) return;
    // The exact class must match: a different picture format also passes the cast, but goes on to
    // the TGraphic branch below. Limits are not copied.
    if (auto* same = dynamic_cast<const TImageGraphic*>(Source);
        same && typeid(*same) == typeid(*this)) {
        image_ = same->image_;
        background_ = same->background_;
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
        image_ = DecodedFromBitmap(*bitmap);
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
        // Alpha does not survive the way through a bitmap, since DecodedFromBitmap gives Rgb24 for
        // 32 bits.
        TBitmap bitmap;
        bitmap.Assign(graphic);
        image_ = DecodedFromBitmap(bitmap);
        return;
    }
    TGraphic::Assign(Source);
}

void TImageGraphic::CopyToBitmap(TBitmap& bitmap) const {
    if (Empty()) {
        bitmap.Assign(nullptr);
        return;
    }
    const int width = image_.width;
    const int height = image_.height;
    if (image_.layout == Layout::Indexed8) {
        LOGPALETTE lp{};
        lp.palVersion = 0x300;
        lp.palNumEntries = static_cast<std::uint16_t>(image_.palette.size());
        for (std::size_t i = 0; i < image_.palette.size(); ++i) {
            const auto& entry = image_.palette[i];
            // The entry's alpha is dropped here; only SetTransparentIndex below carries
            // transparency over.
            lp.palPalEntry[i] = {entry.red, entry.green, entry.blue, 0};
        }
        std::uint8_t* top = NewPictureFor(bitmap, width, height, pf8bit, CreatePalette(&lp));
        const std::size_t stride = std::size_t(bitmap.Stride());
        // top is the last row in memory, so each following picture row lies one stride lower.
        for (int row = 0; row < height; ++row)
            std::memcpy(top - stride * std::size_t(row), image_.Row(row), std::size_t(width));
        bitmap.SetTransparentIndex(image_.transparentIndex);
        return;
    }
    const bool alpha = image_.layout == Layout::Rgba32;
    std::uint8_t* top = NewPictureFor(bitmap, width, height, alpha ? pf32bit : pf24bit, nullptr);
    const std::size_t stride = std::size_t(bitmap.Stride());
    const TColor background = ColorToRGB(background_);
    const std::uint8_t backRed = GetRValue(background);
    const std::uint8_t backGreen = GetGValue(background);
    const std::uint8_t backBlue = GetBValue(background);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = image_.Row(row);
        std::uint8_t* to = top - stride * std::size_t(row);
        if (!alpha) {
            for (int x = 0; x < width; ++x, from += 3, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
            continue;
        }
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            const std::uint8_t a = from[3];
            // For alpha 255 Over() would give the same value, so the test only saves the
            // arithmetic.
            to[0] = a == 255 ? from[2] : Over(from[2], a, backBlue);
            to[1] = a == 255 ? from[1] : Over(from[1], a, backGreen);
            to[2] = a == 255 ? from[0] : Over(from[0], a, backRed);
            // The colour is already composed onto the background, so the pixel is stored as
            // opaque.
            to[3] = 0xFF;
        }
    }
}

} // namespace ximage3
