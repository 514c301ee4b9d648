// The widget-set piece of labels. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TLabel;

class TWSLabel : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSLabel";
    virtual TControlHandle* CreateLabel(TLabel& label) = 0;
    // A label's accelerator focuses `control` (null: the mark is only dropped).
    virtual void SetFocusControl(TControlHandle* label, TControlHandle* control) = 0;
};

} // namespace ximage3
