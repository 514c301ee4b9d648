// The widget-set piece of the application's busy time: long work on the program's own thread.
// Private to the class library.
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

class TWSBusy : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSBusy";
    // From now on the program's windows show the busy cursor, and the user's input to them
    // (keys, clicks, the wheel, dropped files) is thrown away when it is dispatched instead of
    // being run; repaints and every other message are dispatched as usual. A box or dialog
    // shown meanwhile (an error box) takes the user's input, and so do the widget `atHand` (null:
    // none) and the Esc key, the ways to stop the work.
    virtual void BeginBusy(TControlHandle* atHand) = 0;
    // Throws away the input that has arrived until now, then shows the ordinary cursor and
    // takes input again.
    virtual void EndBusy() = 0;
};

} // namespace ximage3
