/*
 * Runs event handlers through the installed dispatcher, or directly without one.
 */
#include "platform/core/EventDispatcher.h"

namespace ximage3 {

namespace {

TEventDispatcher* installed = nullptr;

} // namespace

TEventDispatcher* EventDispatcher() {
    return installed;
}

void SetEventDispatcher(TEventDispatcher* dispatcher) {
    installed = dispatcher;
}

void FireEvent(TObject* Sender, const TNotifyEvent& handler) {
    if (!handler) return;
    // The closure holds references to this call's parameters, so it is valid only until FireEvent
    // returns.
    if (installed)
        installed->DispatchEvent(Sender, [&] { handler(Sender); });
    else
        handler(Sender);
}

} // namespace ximage3
