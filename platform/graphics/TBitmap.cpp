/*
 * Keeps a bitmap's size, format, pixels and palette in one reference-counted picture, which Assign
 * shares between bitmaps instead of copying. Changes of size, format or palette build a new
 * picture and swap it in through Replace, while writes in place first pass WritablePixels, which
 * splits off a private copy when the picture is shared. Loading and converting finish their result
 * before the swap, so an exception leaves the old picture in place. Saving runs the other way:
 * ToBmp lays the picture out as the file needs it, then the file is written in one go.
 */
#include "platform/graphics/TBitmap.h"

#include "platform/bmp/BmpImage.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TCanvas.h"
#include "platform/graphics/detail/BitmapAccess.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/BmpLoader.h"
#include "platform/graphics/detail/ConvertImage.h"
#include "platform/graphics/detail/PictureRegistry.h"

#include <algorithm>
#include <cstring>

namespace ximage3 {

namespace {

// The part of `from` that fits into `to`, carried over at the top left.
void CarryTopLeft(const BitmapImage& from, BitmapImage& to) {
    // The rows are copied as raw bytes, which only makes sense when both pictures store pixels the
    // same way.
    if (!from.HasPixels() || !to.HasPixels() || from.format != to.format) return;
    int rows = std::min(from.height, to.height);
    std::size_t bytes = std::min(from.stride, to.stride);
    // Rows are paired by their distance from the top, because storage runs bottom-up: with heights
    // 10 and 6, the top row is stored row 9 in one picture and row 5 in the other.
    for (int top = 0; top < rows; ++top)
        std::memcpy(to.Row(to.RowFromTop(top)), from.Row(from.RowFromTop(top)), bytes);
}

// The JPEG or PNG picture that a bitmap file holds in place of pixels, read by the registered
// format that recognises it and converted into `bitmap`.
void ReadEmbedded(const LoadedBmp& loaded, const std::string& fileName, TBitmap& bitmap) {
    const std::string format = loaded.compression == bmp::Compression::Png ? "PNG" : "JPEG";
    std::unique_ptr<TGraphic> graphic = CreateGraphicRecognizing(loaded.embedded);
    if (!graphic)
        throw EInvalidGraphic("Bitmap image is not valid",
                              "the bitmap holds a " + format +
                                  " picture, and no registered picture format reads " + format,
                              fileName);
    graphic->OnProgress = bitmap.OnProgress; // the picture inside is the reading's long part
    graphic->LoadFromBytes(loaded.embedded, fileName);
    // Checked before Assign, so that a mismatch leaves the bitmap's picture untouched.
    if (graphic->Width() != loaded.width || graphic->Height() != loaded.height)
        throw EInvalidGraphic("Bitmap image is not valid",
                              "the " + format + " picture's size differs from the bitmap header's",
                              fileName);
    bitmap.Assign(graphic.get());
}

// The picture as a bitmap file holds it; `rowsDone` is told the share of rows copied, now and
// then.
bmp::BmpImage ToBmp(const BitmapImage& image, const std::function<void(int)>& rowsDone) {
    bmp::BmpImage file;
    file.width = image.width;
    file.height = image.height;
    const auto colors = image.Colors();
    // Relies on the order of TPixelFormat, where the palette formats come first.
    if (image.format <= pf8bit) {
        file.bitsPerPixel = static_cast<std::uint16_t>(BitsPerPixel(image.format));
        // The table is written at full length for the depth: 2, 16 or 256 entries. Colors() has
        // 256, so the loop below stays in range.
        file.colors.resize(std::size_t{1} << file.bitsPerPixel);
        for (std::size_t i = 0; i < file.colors.size(); ++i)
            file.colors[i] = {GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
    } else {
        file.bitsPerPixel = 24;
    }
    file.stride = bmp::RowStride(file.width, file.bitsPerPixel);
    file.pixels.assign(std::size_t(file.stride) * std::size_t(file.height), 0);
    // Here y counts stored rows, not displayed ones; the rows go over in storage order without a
    // flip.
    for (int y = 0; y < image.height; ++y) {
        // Reports every 64 rows. With 200 rows the handler sees 0, 32, 64 and 96; the 64-bit
        // product keeps tall pictures from overflowing.
        if (y % 64 == 0) rowsDone(int(100LL * y / image.height));
        std::uint8_t* out = file.pixels.data() + std::size_t(y) * file.stride;
        const std::uint8_t* in = image.Row(y);
        if (image.format != pf32bit) {
            // The whole row can go at once because both sides pad rows to 4 bytes: 5 pixels of 24
            // bits take 15 bytes and are stored in 16.
            std::memcpy(out, in, file.stride);
            continue;
        }
        // Drops the fourth byte of each pixel. The padding after the last pixel keeps the zero
        // from the assign above.
        for (int x = 0; x < image.width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
    }
    return file;
}

} // namespace

// Even an empty bitmap owns a picture object, which is why the accessors use image_ without a null
// check.
TBitmap::TBitmap() : image_(std::make_shared<BitmapImage>(0, 0, pf32bit, nullptr)) {}

TBitmap::~TBitmap() = default;

// Row pointers handed out earlier dangle after this if no other bitmap holds the old picture. The
// canvas stays valid, since it refers to the bitmap and not to the picture.
void TBitmap::Replace(std::shared_ptr<BitmapImage> image) {
    image_ = std::move(image);
}

int TBitmap::Width() const {
    return image_->width;
}
int TBitmap::Height() const {
    return image_->height;
}
TPixelFormat TBitmap::PixelFormat() const {
    return image_->format;
}
HPALETTE TBitmap::Palette() const {
    return image_->palette;
}
int TBitmap::Stride() const {
    return static_cast<int>(image_->stride);
}
bool TBitmap::Empty() const {
    return !image_->HasPixels();
}
bool TBitmap::Shared() const {
    // One of the counted owners is this bitmap itself.
    return image_.use_count() > 1;
}
std::array<TColor, 256> TBitmap::PaletteColors() const {
    return image_->Colors();
}

const std::uint8_t* TBitmap::PixelMemory() const {
    return image_->Pixels();
}

const BitmapImage& BitmapAccess::Image(const TBitmap& bitmap) {
    return *bitmap.image_;
}

const DeferredIndexes* BitmapAccess::DeferredDraw(const TBitmap& bitmap) {
    return bitmap.image_->Deferred();
}

// Null tells the caller to draw into the pixels in the ordinary way. Otherwise the caller must
// fill in both the indexes and the colour table.
DeferredIndexes* BitmapAccess::DeferDraw(TBitmap& bitmap) {
    if (!bitmap.deferDraws_ || bitmap.Empty() || bitmap.PixelFormat() != pf32bit) return nullptr;
    // Every pixel is about to be replaced: a shared picture is left to the others uncopied.
    if (bitmap.Shared()) {
        bitmap.Replace(
            std::make_shared<BitmapImage>(bitmap.Width(), bitmap.Height(), pf32bit, nullptr));
    }
    return bitmap.image_->DeferDraw();
}

void TBitmap::SetWidth(int width) {
    SetSize(width, Height());
}
void TBitmap::SetHeight(int height) {
    SetSize(Width(), height);
}

void TBitmap::SetSize(int width, int height) {
    if (width == Width() && height == Height()) return;
    // A picture owns its palette handle, and the old picture may live on in another bitmap, so the
    // new one gets a copy of the palette.
    auto image =
        std::make_shared<BitmapImage>(width, height, PixelFormat(), CopyPalette(Palette()));
    CarryTopLeft(*image_, *image);
    Replace(std::move(image));
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == PixelFormat()) return;
    ConvertOptions options;
    options.dither = ditherMode_;
    bool open = false; // started and not yet ended
    // Without a handler the conversion gets no callback at all. The flag is updated before the
    // handler runs, so a handler that throws at psEnding is not sent psEnding twice.
    if (OnProgress)
        options.progress = [this, &open](TProgressStage stage, int percentDone) {
            open = stage != psEnding;
            Progress(stage, percentDone, "Reducing colors");
        };
    try {
        // The conversion returns a complete new picture before Replace runs, so an exception
        // leaves the present one in place.
        Replace(ConvertImage(*image_, format, options));
    } catch (...) {
        // Stopped (or failed) halfway: ended all the same, so that a progress bar goes.
        if (open) Progress(psEnding, 100, "Reducing colors");
        throw;
    }
    transparentIndex_ = -1; // the indexes, if any, are new
}

void TBitmap::SetTransparentIndex(int index) {
    if (index < -1 || index > 255 || (index >= 0 && PixelFormat() > pf8bit))
        throw EInvalidGraphicOperation("Invalid transparent index " + std::to_string(index));
    transparentIndex_ = index;
}

void TBitmap::SetPalette(HPALETTE palette) {
    // Setting the same handle again must stop here, because the code below would delete a handle
    // that is still in use.
    if (palette == Palette()) return;
    if (!Empty() || Shared()) {
        // New pixel memory with the same indexes; the old picture (and its palette) goes
        // when no other bitmap shares it.
        auto image = std::make_shared<BitmapImage>(Width(), Height(), PixelFormat(), palette);
        // Size and format are equal, so the strides are too and the block can be copied whole.
        if (image->HasPixels())
            std::memcpy(image->Pixels(), image_->Pixels(), image->stride * std::size_t(Height()));
        Replace(std::move(image));
        return;
    }
    // Reached only for an unshared picture without pixels, so no other bitmap can be using the old
    // handle.
    if (image_->palette) DeleteObject(image_->palette);
    image_->palette = palette;
}

// Every write to the pixels has to start here. Pointers or references to the picture taken before
// the call may belong to the other bitmaps' picture afterwards, so take them again.
std::uint8_t* TBitmap::WritablePixels() {
    if (Shared()) {
        auto copy =
            std::make_shared<BitmapImage>(Width(), Height(), PixelFormat(), CopyPalette(Palette()));
        if (copy->HasPixels())
            std::memcpy(copy->Pixels(), image_->Pixels(), copy->stride * std::size_t(Height()));
        Replace(std::move(copy));
    }
    return image_->Pixels();
}

void* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= Height()) throw EInvalidGraphicOperation("Scan line index out of range");
    std::uint8_t* bits = WritablePixels();
    if (!bits) return nullptr;
    // In a picture 10 rows high with a stride of 16, row 0 is stored row 9 and starts 144 bytes
    // into the block. The next displayed row lies one stride lower in memory.
    return bits + std::size_t(image_->RowFromTop(row)) * image_->stride;
}

void TBitmap::Assign(const TPersistent* Source) {
    if (!Source) {
        // Keeps the pixel format but drops the palette.
        Replace(std::make_shared<BitmapImage>(0, 0, PixelFormat(), nullptr));
        transparentIndex_ = -1;
        return;
    }
    // Must be tested before TGraphic: a TBitmap is one too, and its CopyToBitmap calls Assign
    // again, which would recurse without end.
    if (auto* other = dynamic_cast<const TBitmap*>(Source)) {
        // Only the picture and its transparent index are taken; the dither mode, the deferring of
        // draws and the canvas stay this bitmap's own.
        if (other != this) image_ = other->image_, transparentIndex_ = other->transparentIndex_;
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
        // The conversion fills a temporary, so that a failure halfway does not touch this bitmap.
        TBitmap converted;
        graphic->CopyToBitmap(converted);
        Replace(std::move(converted.image_));
        transparentIndex_ = converted.transparentIndex_;
        return;
    }
    TPersistent::Assign(Source);
}

std::uint8_t* TGraphic::NewPictureFor(TBitmap& bitmap, int width, int height, TPixelFormat format,
                                      HPALETTE palette) {
    // The pixels start undefined, so the caller has to write every row in full. The picture takes
    // over the palette handle.
    auto image = std::make_shared<BitmapImage>(width, height, format, palette,
                                               BitmapImage::Contents::Undefined);
    // Rows are padded to 32 bits; the padding is zero in every picture, whoever fills the rows.
    const std::size_t used = (std::size_t(width) * std::size_t(BitsPerPixel(format)) + 7) / 8;
    // For 5 pixels of 24 bits, used is (120 + 7) / 8 = 15 and the stride 16, so one byte per row
    // is cleared.
    if (image->HasPixels() && used < image->stride)
        for (int row = 0; row < height; ++row)
            std::memset(image->Row(row) + used, 0, image->stride - used);
    bitmap.Replace(std::move(image));
    return bitmap.Empty() ? nullptr : static_cast<std::uint8_t*>(bitmap.ScanLine(0));
}

void TBitmap::CopyToBitmap(TBitmap& bitmap) const {
    bitmap.Assign(this);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    LoadedBmp loaded;
    Progress(psStarting, 0, "Reading");
    try {
        loaded =
            LoadBmpFile(fileName, [this](int percent) { Progress(psRunning, percent, "Reading"); });
    } catch (...) {
        Progress(psEnding, 100, "Reading");
        throw;
    }
    // Comes before the picture is replaced, so a handler that throws even here keeps the old
    // picture.
    Progress(psEnding, 100, "Reading");
    if (loaded.image) {
        Replace(std::move(loaded.image));
        transparentIndex_ = -1;
        return;
    }
    // The picture inside reports its own progress, after the round for the file has ended.
    ReadEmbedded(loaded, fileName, *this);
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    // The copy into the file's layout is most of the work a handler can stop; the file is
    // written in one go after it.
    constexpr int kCopyPercent = 80;
    Progress(psStarting, 0, "Writing");
    try {
        // Scales the copying to the first 80 percent: half the rows copied is reported as 40.
        const bmp::BmpImage file = ToBmp(*image_, [this](int percent) {
            Progress(psRunning, percent * kCopyPercent / 100, "Writing");
        });
        // The last point at which a handler can stop the saving before the file is touched.
        Progress(psRunning, kCopyPercent, "Writing");
        bmp::WriteBmpFile(fileName, file);
    } catch (...) {
        Progress(psEnding, 100, "Writing");
        throw;
    }
    Progress(psEnding, 100, "Writing");
}

bool TBitmap::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return bmp::HasBmpSignature(firstBytes);
}

TCanvas* TBitmap::Canvas() {
    // The canvas keeps a plain pointer to this bitmap, so it must not be used after the bitmap is
    // gone.
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
    return canvas_.get();
}

} // namespace ximage3
