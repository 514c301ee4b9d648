// The widget-set piece of progress bars. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TProgressBar;
struct TProgressRange;

class TWSProgressBar : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSProgressBar";
    // A bar that shows a position in a range.
    virtual TControlHandle* CreateProgressBar(TProgressBar& bar) = 0;
    // The range and the position (within the range).
    virtual void SetProgressRange(TControlHandle* bar, const TProgressRange& range) = 0;
};

} // namespace ximage3
