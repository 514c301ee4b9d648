// Pictures of any registered file format. A TPicture holds one graphic (TGraphic.h) of
// whichever format a file turned out to be: LoadFromFile tells the format by the file's first
// bytes, never by its name, and SaveToFile writes the graphic's own format.
//
// Formats are registered once per program with TPicture::RegisterFileFormat; Windows bitmaps
// (TBitmap) are registered first, when the registry is first used. The registry is meant to be
// filled at start-up; it may be read and changed from any thread.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TObject.h"
#include "platform/graphics/TGraphic.h"
#include "platform/graphics/TGraphicClass.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ximage3 {

// A file format as the registry of TPicture holds it.
struct TPictureFileFormat {
    std::string Extension;      // lower case, without the dot ("bmp")
    std::string Description;    // as in a file dialog ("Bitmaps")
    TGraphicClass GraphicClass; // makes the format's graphics and tells its files
};

class XIMAGE3_API TPicture : public TPersistent {
public:
    // How many of a file's first bytes the formats are shown to tell their files.
    static constexpr std::size_t SignatureBytes = 64;

    // An empty picture: no graphic.
    TPicture();
    ~TPicture() override;

    // The graphic, owned by the picture; null while the picture is empty.
    TGraphic* Graphic() const { return graphic_.get(); }
    // The graphic as a bitmap. A graphic of another format, or none, is first replaced by an
    // empty bitmap (its picture is dropped, not converted: TBitmap::Assign converts).
    TBitmap* Bitmap();
    // The graphic's size; 0 x 0 while the picture is empty.
    int Width() const;
    int Height() const;

    // Reads a file of any registered format: the first format (in registration order) whose
    // Recognizes accepts the file's first bytes reads it, and the picture takes that graphic.
    // A file that cannot be opened raises EFOpenError ("Cannot open file <name>", its Cause the
    // system's reason, "It is a folder" or "Not a regular file"); one that no
    // format recognises raises EInvalidGraphic with the message "Unknown picture format:
    // <name>"; one the format cannot read raises what its LoadFromFile raises. On any error
    // the picture keeps its previous graphic.
    void LoadFromFile(const std::string& fileName);
    // Writes the graphic in its own format, whatever the name's extension. An empty picture
    // raises EInvalidGraphicOperation ("Cannot save an empty picture").
    void SaveToFile(const std::string& fileName) const;

    // Given to the graphic that LoadFromFile makes, before it reads: the format's progress
    // while it reads, with the graphic as Sender.
    TProgressEvent OnProgress;
    // Given to the graphic that LoadFromFile makes, before it reads: how large a picture it
    // takes (PictureLimits.h); the process's defaults when the picture was made.
    TPictureLimits Limits = DefaultPictureLimits();

    // Registers a file format: its extension without the dot ("bmp"), the description shown in
    // a file dialog ("Bitmaps") and its class. An extension registered before (letter case
    // aside) keeps its place and takes the new description and class. An empty extension or a
    // class without Create or Recognizes raises EInvalidGraphicOperation.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    template <GraphicClassType G>
    static void RegisterFileFormat(const std::string& extension, const std::string& description) {
        RegisterFileFormat(extension, description, GraphicClassOf<G>());
    }
    // Forgets the format of that extension (letter case aside); nothing if there is none.
    static void UnregisterFileFormat(const std::string& extension);

    // The registered formats, in registration order.
    static std::vector<TPictureFileFormat> FileFormats();
    // The class registered for the extension (a leading dot and letter case aside), as a file
    // name's extension names the format to write; nothing when none is.
    static std::optional<TGraphicClass> FindGraphicClassWithFileExt(const std::string& extension);

private:
    std::unique_ptr<TGraphic> graphic_;
};

// An open-dialog filter of the registered formats, in TOpenDialog's "description|pattern" form:
// all pictures first, then GraphicFormatsFilter(), as in
// "All pictures (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png".
// Empty when no format is registered.
XIMAGE3_API std::string GraphicFilter();
// One entry a format in registration order, for an open or a save dialog; the extensions of
// one class under one description share its entry ("JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg").
XIMAGE3_API std::string GraphicFormatsFilter();

} // namespace ximage3
