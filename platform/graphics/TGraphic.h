// Graphics of any file format. A TGraphic is a picture as one file format holds it: a size,
// its content, and how to read and write files of that format. TBitmap is the one every
// graphic can become: TBitmap::Assign takes any graphic and converts it, so that a canvas can
// draw it. TPicture (TPicture.h) holds a graphic of whichever format a file turns out to be.
//
// A new format derives from TGraphic, overrides the members below and is registered with
// TPicture::RegisterFileFormat (TGraphicClass.h says what a class must offer).
#pragma once

#include "platform/core/Api.h"
#include "platform/core/PictureLimits.h"
#include "platform/core/TObject.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace ximage3 {

class TBitmap;

// Where a long operation is: it starts, it runs (PercentDone 0 .. 100), it ends.
enum TProgressStage {
    psStarting, // the work begins (PercentDone 0)
    psRunning,  // the work has come PercentDone of the way
    psEnding    // the work is over (PercentDone 100)
};

// OnProgress: Sender is the graphic; R is the part of the picture that is ready, when RedrawNow
// says that it may be shown already (else empty); Msg names the work ("Reading", "Reducing").
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                       bool RedrawNow, const TRect& R, const std::string& Msg)>;

class XIMAGE3_API TGraphic : public TPersistent {
public:
    // Size in pixels; 0 x 0 for an empty graphic.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // True when there is no picture to show.
    virtual bool Empty() const = 0;

    // Reads a file of this graphic's own format. Raises EFOpenError for a file that cannot be
    // opened and EInvalidGraphic for one that is not valid, and then keeps the previous picture.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    // Writes the picture in this graphic's own format (EFCreateError, EWriteError).
    virtual void SaveToFile(const std::string& fileName) const = 0;
    // Reads a whole file of this format held in memory; `fileName` names it in errors. Raises
    // EInvalidGraphic for bytes that are not valid and keeps the previous picture. The default
    // raises EInvalidGraphic: a format that can read from memory overrides it.
    virtual void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName);

    // Fired while a long operation (reading, reducing colours, writing) goes on; called on the
    // thread doing the work, which waits for it.
    TProgressEvent OnProgress;

    // How large a picture LoadFromFile and LoadFromBytes take (PictureLimits.h): the process's
    // defaults when the graphic was made. A larger one raises EPictureTooLarge before anything
    // is allocated for it, and the previous picture stays.
    TPictureLimits Limits = DefaultPictureLimits();

    // Assign (from TPersistent): each format says which sources it takes.

protected:
    // Fires OnProgress, when it is set.
    void Progress(TProgressStage stage, int percentDone, const std::string& message,
                  const TRect& ready = {}, bool redrawNow = false) const;

    // Makes `bitmap` hold this graphic's picture: its size, a pixel format that keeps its
    // colours, and its pixels, top row as the top row. TBitmap::Assign calls it on a new bitmap,
    // so that a failure leaves the bitmap being assigned to as it was.
    virtual void CopyToBitmap(TBitmap& bitmap) const = 0;

    // For CopyToBitmap, which writes every pixel: gives `bitmap` a new picture of that size,
    // format and palette (taken over; null above 8 bits), its pixel memory not cleared first
    // (a large picture would be written twice), the bytes after each row's last pixel zero.
    // Returns the address of the top row (null for an empty picture). The rows lie bottom-up
    // in memory, as in a Windows bitmap: row r (from the top) starts at the lower address
    // top - Stride() * r, the address ScanLine(r) gives.
    static std::uint8_t* NewPictureFor(TBitmap& bitmap, int width, int height, TPixelFormat format,
                                       HPALETTE palette);

    // TBitmap::Assign reaches CopyToBitmap of any graphic.
    friend class TBitmap;
};

} // namespace ximage3
