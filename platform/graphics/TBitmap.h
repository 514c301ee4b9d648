// Device-independent bitmaps: one block of pixel memory stored bottom-up, rows aligned to
// 32 bits, with a palette handle for formats of up to 8 bits per pixel. A 24-bit pixel is
// blue, green, red; a 32-bit one blue, green, red and a fourth byte that the library keeps
// at 0xFF (opaque), so that the display can take rows as they are.
//
// The picture (size, format, pixel memory, palette) can be shared between bitmaps after
// Assign; the first write through a canvas or ScanLine gives a bitmap its own copy.
// Operations that replace the pixel memory: a new width or height, a new pixel format, a
// new palette handle while there is pixel memory, LoadFromFile, Assign, and the first write
// to a shared picture. Everything else leaves it in place.
//
// TBitmap is the graphic (TGraphic.h) of Windows bitmap files, and the one every other graphic
// converts to.
#pragma once

#include "platform/core/Api.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TGraphic.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ximage3 {

class TCanvas;
class BitmapImage;

class XIMAGE3_API TBitmap : public TGraphic {
public:
    // An empty bitmap: 0 x 0, no pixel memory, 32 bits per pixel, no palette.
    TBitmap();
    ~TBitmap() override;

    // The size in pixels. A new size gives the bitmap new pixel memory, every byte zero, with the
    // part of the picture that fits kept at the top left; the same size changes nothing. A
    // negative size raises EInvalidGraphicOperation("Invalid image size"), one too large
    // EOutOfResources.
    int Width() const override;
    void SetWidth(int width);
    int Height() const override;
    void SetHeight(int height);
    void SetSize(int width, int height);

    // How the pixels are stored.
    TPixelFormat PixelFormat() const;
    // A different format converts the picture into new pixel memory. Reducing to fewer
    // colours than the picture has picks a palette for it and dithers by DitherMode; a picture
    // whose colours fit keeps them. A reduction to 1, 4 or 8 bits fires OnProgress ("Reducing
    // colors": psStarting, psRunning now and then up to 100, psEnding) on the calling thread;
    // an exception from the handler (Abort) ends it, psEnding still fired, and leaves the
    // picture as it was; the pool threads sharing the work have stopped when it returns.
    void SetPixelFormat(TPixelFormat format);
    // How a reduction to a palette spreads the error: dmFloydSteinberg unless set.
    TDitherMode DitherMode() const { return ditherMode_; }
    void SetDitherMode(TDitherMode mode) { ditherMode_ = mode; }

    // The palette handle, owned by the picture (null for 24 and 32 bits per pixel).
    HPALETTE Palette() const;
    // Takes the handle over; the previous one is deleted unless another bitmap shares it.
    // With pixel memory, a different handle gives new pixel memory holding the same
    // pixel indexes, whose colours are now the new palette's.
    void SetPalette(HPALETTE palette);

    // The palette index that stands for "no picture here" (-1, the default, for none): a writer
    // of a format that can hold transparency writes those pixels fully transparent (PNG, GIF,
    // WebP); one that cannot (a bitmap file, JPEG) writes the entry's colour, so that entry is
    // given the wanted background colour. Only for 1-, 4- and 8-bit bitmaps: an index outside
    // -1 .. 255, or any index but -1 on a deeper bitmap, raises EInvalidGraphicOperation.
    // Kept by a new size or palette and by Assign from a bitmap; a picture of another format
    // that becomes a bitmap brings its own (a GIF's transparent colour); LoadFromFile and a new
    // pixel format reset it to -1.
    int TransparentIndex() const { return transparentIndex_; }
    void SetTransparentIndex(int index);

    // Address of the first byte of row `row` counted from the top as displayed; raises
    // EInvalidGraphicOperation("Scan line index out of range") outside 0 .. Height - 1.
    // A shared picture is first copied; without pixel memory the answer is null.
    void* ScanLine(int row);

    // Becomes a copy of Source: of a TBitmap by sharing its picture; of any other graphic by
    // converting it (its size, a format that keeps its colours, its pixels); empty for null.
    // A conversion that fails leaves the bitmap as it was. Other classes raise Exception.
    void Assign(const TPersistent* Source) override;

    // Reads a Windows bitmap file, and no other format: the bitmap takes its size, format and
    // colours (2-bit files become 4-bit bitmaps, 64-bit ones 32-bit). A JPEG or PNG picture
    // that a bitmap file holds is read by the registered format that recognises it
    // (TPicture::RegisterFileFormat) and converted, as Assign converts. Raises EFOpenError or
    // EInvalidGraphic (naming the file, with a reason, when no registered format reads the
    // picture inside), and then keeps its previous picture. Fires OnProgress ("Reading"; a
    // picture inside is read with this bitmap's handler too); an exception from the handler
    // (Abort) stops the reading and keeps the previous picture.
    void LoadFromFile(const std::string& fileName) override;
    // Writes 1-, 4- or 8-bit pictures with their colour table, and 24-bit pictures;
    // a 32-bit picture is written as 24 bits per pixel. Fires OnProgress ("Writing"); an
    // exception from the handler (Abort) stops it before the file is touched.
    void SaveToFile(const std::string& fileName) const override;
    // True for the first bytes of a Windows bitmap file ("BM"), as TPicture asks.
    static bool Recognizes(std::span<const std::uint8_t> firstBytes);

    // True without pixel memory.
    bool Empty() const override;

    // The canvas that draws on this bitmap, made at first use and owned by the bitmap.
    TCanvas* Canvas();

    // --- Read-only inspection: none of these moves the pixel memory. ---
    // Bytes from the start of one row to the start of the next: whole 4-byte words.
    int Stride() const;
    // Lowest address of the pixel block (the bottom row); null without pixel memory.
    const std::uint8_t* PixelMemory() const;
    // True while another bitmap shares this bitmap's picture.
    bool Shared() const;
    // The palette's colours as 0x00BBGGRR, black past its last entry or without palette.
    std::array<TColor, 256> PaletteColors() const;

    // For the canvas: the block, made private first if it is shared. Null without memory.
    std::uint8_t* WritablePixels();

    // A 32-bit bitmap that defers draws keeps an 8-bit picture drawn over the whole of it as the
    // indexes and their colours until its pixels are needed (any of the above, or a canvas
    // operation); the display then expands them straight into the window.
    void SetDeferDraws(bool defer) { deferDraws_ = defer; }

protected:
    void CopyToBitmap(TBitmap& bitmap) const override;

private:
    // TGraphic::NewPictureFor gives a bitmap a picture for a conversion to fill.
    friend class TGraphic;
    // The canvas and the display reach the picture and the deferred draws through it.
    friend class BitmapAccess;

    void Replace(std::shared_ptr<BitmapImage> image);

    std::shared_ptr<BitmapImage> image_;
    std::unique_ptr<TCanvas> canvas_;
    bool deferDraws_ = false;
    int transparentIndex_ = -1;
    TDitherMode ditherMode_ = dmFloydSteinberg;
};

} // namespace ximage3
