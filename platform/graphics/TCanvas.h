// Drawing surfaces. A canvas draws on a bitmap's pixel memory: other bitmaps with their
// palettes, text in the font's current handle, filled rectangles and single pixels.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TObject.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TFont.h"

#include <functional>
#include <string>

namespace ximage3 {

class TBitmap;

// The canvas's fill: its colour, used by FillRect.
class XIMAGE3_API TBrush : public TPersistent {
public:
    // The fill colour; clWhite unless set.
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    // Whether TextOut paints the colour behind the text; bsSolid unless set. FillRect fills
    // either way.
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

class XIMAGE3_API TCanvas : public TPersistent {
public:
    // A canvas on the given bitmap, which must outlive it.
    explicit TCanvas(TBitmap* target);
    ~TCanvas() override;

    // The font of TextOut, TextWidth and TextHeight, owned by the canvas.
    TFont* Font() { return &font_; }
    // The fill of FillRect and of the background of TextOut, owned by the canvas.
    TBrush* Brush() { return &brush_; }

    // Copies the graphic with its top-left corner at (x, y), clipped to the target.
    // Colours go through the palettes: equal palettes copy the indexes, otherwise each
    // colour becomes the nearest of the target's palette; 24- and 32-bit targets take
    // the colours themselves.
    void Draw(int x, int y, TBitmap* graphic);
    // Copies the graphic scaled to fill the rectangle, clipped to the target. With smNearest
    // each target pixel takes the source pixel under its centre (no blending, as COLORONCOLOR),
    // then the colours go as for Draw. With smAverage on a 24- or 32-bit target, along each axis
    // where the graphic is drawn smaller than it is, each target pixel is the mean colour
    // (through the palette) of the source pixels under it; at its own size or larger, exact
    // pixels; a target with a palette is drawn as with smNearest. An empty rectangle draws
    // nothing.
    void StretchDraw(const TRect& rect, TBitmap* graphic);
    // The same for the part `source` of the graphic only (clipped to the graphic; nothing for
    // an empty part), scaled to fill the rectangle: a view of part of a picture.
    void StretchDraw(const TRect& rect, TBitmap* graphic, const TRect& source);
    // How StretchDraw samples: smNearest unless set.
    TStretchMode StretchMode() const { return stretchMode_; }
    void SetStretchMode(TStretchMode mode) { stretchMode_ = mode; }

    // Draws text with its cell's top-left corner at (x, y), along the font's escapement,
    // on the brush colour unless the brush style is bsClear.
    void TextOut(int x, int y, const std::string& text);
    // The width and height in pixels that TextOut gives the text in the current font.
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);

    // Fills the rectangle, clipped to the target, with the brush colour (the nearest palette
    // colour in a bitmap with a palette).
    void FillRect(const TRect& rect);
    TColor Pixel(int x, int y) const; // clNone outside the bitmap
    // Sets one pixel (the nearest palette colour in a bitmap with a palette); nothing outside.
    void SetPixel(int x, int y, TColor color);

    // Called after every drawing operation.
    std::function<void()> OnChange;

private:
    void Changed();

    TBitmap* target_;
    TFont font_;
    TBrush brush_;
    TStretchMode stretchMode_ = smNearest;
};

} // namespace ximage3
