// The widget-set piece of track bars. Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TTrackBar;
struct TTrackBarRange;

class TWSTrackBar : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSTrackBar";
    // A slider that reports the user's moves to TTrackBar::MovedByUser.
    virtual TControlHandle* CreateTrackBar(TTrackBar& bar) = 0;
    // The range, position (within the range), steps and ticks.
    virtual void SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) = 0;
};

} // namespace ximage3
