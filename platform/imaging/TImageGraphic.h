// The graphic of a picture file format read and written through a library of the field (PNG,
// GIF, JPEG, WebP): it holds the picture as the format's reader gave it (DecodedImage.h), and
// the format supplies only its reader, its writer and its name.
#pragma once

#include "platform/core/Api.h"
#include "platform/graphics/TGraphic.h"
#include "platform/imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ximage3 {

class XIMAGE3_API TImageGraphic : public TGraphic {
public:
    int Width() const override { return image_.width; }
    int Height() const override { return image_.height; }
    bool Empty() const override { return image_.Empty(); }

    // Reads the file whole and decodes it. EFOpenError for a file that cannot be opened;
    // EInvalidGraphic, naming the file, for one that is not a valid picture of this format or is
    // larger than the limits. On an error the previous picture stays.
    void LoadFromFile(const std::string& fileName) override;
    // Decodes a whole file held in memory, `fileName` naming it in errors: EInvalidGraphic as
    // above, and the previous picture stays.
    void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName) override;
    // Encodes the picture and replaces the file whole or not at all (EFCreateError,
    // EWriteError, the existing file kept); an empty picture raises EInvalidGraphicOperation.
    void SaveToFile(const std::string& fileName) const override;

    // Takes the picture of another graphic: one of this kind is copied; any other (a TBitmap, a
    // graphic of another format) is converted through a bitmap: 1-, 4- and 8-bit bitmaps keep
    // their indexes and palette, deeper ones become true colour. Null empties the picture.
    void Assign(const TPersistent* Source) override;

    // The picture as read, or as it will be written.
    const imaging::DecodedImage& Image() const { return image_; }
    // Takes a picture; raises EInvalidGraphicOperation when it is not consistent (sizes, the
    // pixel bytes, the palette and its indexes).
    void SetImage(imaging::DecodedImage image);

    // The colour that pixels not fully opaque are composed onto when the picture becomes a
    // bitmap: white unless set (as a page under a picture).
    TColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(TColor color) { background_ = color; }

    // What reading may allocate, and whether a file that ends early is read as far as it goes
    // (DecodedImage.h): DefaultLimits() unless set.
    imaging::DecodeLimits Limits = DefaultLimits();
    // What every graphic of these formats made from now on starts its Limits with; a program
    // sets it once at start-up, before it reads pictures on several threads.
    static imaging::DecodeLimits& DefaultLimits();

    // The frames of the file read (an animated GIF or WebP has more than one; the picture is
    // the first; a GIF's count stops at 65535); 1 for a still picture, 0 without one.
    int FrameCount() const { return Empty() ? 0 : image_.frameCount; }
    // True when the file ended early and was read as far as it went (Limits.readTruncated): the
    // rows not read are transparent.
    bool Truncated() const { return !Empty() && image_.rowsRead >= 0; }
    // The rows the file held: Height() for a whole picture.
    int RowsRead() const { return Truncated() ? image_.rowsRead : Height(); }
    // For the user: "truncated: 62 % of the rows" for a truncated picture, else empty.
    std::string TruncationNote() const;

protected:
    // The format's name in messages: "PNG".
    virtual const char* FormatName() const = 0;
    // Decodes a whole file; raises EInvalidGraphic with a Reason for anything not valid.
    virtual imaging::DecodedImage Decode(std::span<const std::uint8_t> file,
                                         const imaging::DecodeLimits& limits,
                                         const imaging::ProgressFn& progress) const = 0;
    // Encodes the picture as a whole file.
    virtual std::vector<std::uint8_t> Encode(const imaging::DecodedImage& image,
                                             const imaging::ProgressFn& progress) const = 0;

    // Palette pictures as 8 bits with their palette (the transparent index kept as an index),
    // true colour as 24 bits, pictures with alpha composed onto the background as 32 bits.
    void CopyToBitmap(TBitmap& bitmap) const override;

private:
    imaging::DecodedImage image_;
    TColor background_ = clWhite;
};

// The picture of a bitmap as a format's writer takes it: 1-, 4- and 8-bit bitmaps as indexes
// with their palette (its entry count), 24- and 32-bit ones as Rgb24.
XIMAGE3_API imaging::DecodedImage DecodedFromBitmap(const TBitmap& bitmap);
// A consistent picture (see SetImage), else EInvalidGraphicOperation.
XIMAGE3_API void CheckDecodedImage(const imaging::DecodedImage& image);

} // namespace ximage3
