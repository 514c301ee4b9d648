// Graphics of any file format. A TGraphic is a picture as one file format holds it: a size,
// its content, and how to read and write files of that format. TBitmap is the one every
// graphic can become: TBitmap::Assign takes any graphic and converts it, so that a canvas can
// draw it. TPicture (TPicture.h) holds a graphic of whichever format a file turns out to be.
//
// A new format derives from TGraphic, overrides the members below and is registered with
// TPicture::RegisterFileFormat (TGraphicClass.h says what a class must offer).
#pragma once

#include "platform/core/TObject.h"

#include <string>

class TBitmap;

class TGraphic : public TPersistent {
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

    // Assign (from TPersistent): each format says which sources it takes.

protected:
    // Makes `bitmap` hold this graphic's picture: its size, a pixel format that keeps its
    // colours, and its pixels, top row as the top row. TBitmap::Assign calls it on a new bitmap,
    // so that a failure leaves the bitmap being assigned to as it was.
    virtual void CopyToBitmap(TBitmap& bitmap) const = 0;

    // TBitmap::Assign reaches CopyToBitmap of any graphic.
    friend class TBitmap;
};
