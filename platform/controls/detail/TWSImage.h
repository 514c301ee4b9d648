// The widget-set piece of image controls. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TImage;

class TWSImage : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSImage";
    // A widget that paints image.DisplayBitmap() at its top left, unscaled.
    virtual TControlHandle* CreateImage(TImage& image) = 0;
};

} // namespace ximage3
