// The widget-set piece of push buttons. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TButton;

class TWSButton : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSButton";
    // A push button that reports clicks to TButton::Click.
    virtual TControlHandle* CreateButton(TButton& button) = 0;
};

} // namespace ximage3
