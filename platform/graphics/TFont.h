// Fonts of canvases and controls. A font is a set of properties and a GDI font handle
// made from them when first asked for; fonts with equal properties share one handle,
// which is deleted when no font uses it any more.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TObject.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace ximage3 {

class FontResource; // a shared handle with its user count

class XIMAGE3_API TFont : public TPersistent {
public:
    TFont();
    ~TFont() override;

    // Default face and height of every new font (its style is none).
    static constexpr const char* DefaultName = "MS Sans Serif";
    static constexpr int DefaultHeight = -11;
    // The screen resolution that Size and Height convert between.
    static constexpr int PixelsPerInch = 96;

    // The face name; SetName keeps at most LF_FACESIZE - 1 bytes of it.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return height_; }
    void SetHeight(int height);
    // Size in points; Size and Height describe the same thing.
    int Size() const;
    void SetSize(int points);
    // Bold, italic, underline and strike-out: TFontStyle bits (none unless set).
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    // The character set the face is asked for (DEFAULT_CHARSET unless set).
    std::uint8_t Charset() const { return charset_; }
    void SetCharset(std::uint8_t charset);
    // Fixed or variable pitch, or the face's own (fpDefault unless set).
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    // The colour is not part of the handle: setting it keeps the handle.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The font record of the properties: what Handle() is made from.
    LOGFONT Record() const;
    // The font's handle, made from the properties (or shared) when it has none.
    HFONT Handle();
    // Takes the handle over: face, height, style, character set and pitch are read back
    // from it. A null handle asks for the default font.
    void SetHandle(HFONT handle);
    // True while the font holds a handle.
    bool HandleAllocated() const { return resource_ != nullptr; }

    // Copies the properties and colour of a TFont; the handle is made anew from them.
    void Assign(const TPersistent* Source) override;

    // Called after every change, so that a canvas selects the font anew.
    std::function<void()> OnChange;

private:
    void PropertiesChanged(); // drops the handle; the next Handle() builds from properties
    void Changed();
    void ReleaseResource();
    void ReadBack(const LOGFONT& lf);

    std::string name_ = DefaultName;
    int height_ = DefaultHeight;
    TFontStyles style_ = 0;
    std::uint8_t charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
    TColor color_ = clWindowText;
    FontResource* resource_ = nullptr;
};

} // namespace ximage3
