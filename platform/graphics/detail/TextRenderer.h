// Text rendering for canvases: the toolkit lays out and rasterises text; the canvas
// applies the result to its bitmap. Private to the class library: installing a widget set
// (widgetset/detail/WidgetSet.h) installs it as the renderer, and the graphics know nothing
// more of it.
#pragma once

#include "platform/graphics/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ximage3 {

// Coverage of the text and of its cell, drawn with the cell's top-left corner at
// (x, y) and turned about that corner by the font's escapement.
struct TextMask {
    int left = 0; // target position of the masks' top-left pixel
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;  // 0 .. 255 per pixel, rows top-down
    std::vector<std::uint8_t> cell; // 0 or 255: inside the turned text cell
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

class TTextRenderer {
public:
    virtual TextMask RenderText(const LOGFONT& font, int x, int y, const std::string& text,
                                bool antialias) = 0;
    // The size of the unturned text cell.
    virtual TextExtent MeasureText(const LOGFONT& font, const std::string& text) = 0;
    // True when the toolkit would draw this font with a scalable outline font.
    virtual bool RendersWithOutlineFont(const LOGFONT& font) = 0;

protected:
    ~TTextRenderer() = default;
};

// The renderer the canvases use; null while none is installed (text output then raises).
TTextRenderer* TextRenderer();
void SetTextRenderer(TTextRenderer* renderer);

} // namespace ximage3
