// The widget-set piece of check boxes. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TCheckBox;

class TWSCheckBox : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSCheckBox";
    // A check box that reports the user's toggles to TCheckBox::ToggledByUser.
    virtual TControlHandle* CreateCheckBox(TCheckBox& box) = 0;
    virtual void SetChecked(TControlHandle* box, bool checked) = 0;
};

} // namespace ximage3
