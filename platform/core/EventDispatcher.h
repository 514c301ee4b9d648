// Who runs the components' event handlers. The application object is the dispatcher of a
// program (it installs itself while it lives): an exception that leaves a handler goes to its
// error box. Controls reach it through FireEvent, and so need nothing of the application.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Events.h"

#include <functional>

namespace ximage3 {

class TComponent;
class TObject;

// Where the controls' events go: the program's dispatcher runs each handler and reports what it
// raises (the application object is one), and hears of changed pictures.
class XIMAGE3_API TEventDispatcher {
public:
    // Runs the handler for Sender; what it raises is reported, not passed on.
    virtual void DispatchEvent(TObject* Sender, const std::function<void()>& handler) = 0;
    // The picture of a control changed and asks to be repainted, at the display's pace.
    virtual void PictureChanged(TComponent* control) = 0;

protected:
    ~TEventDispatcher() = default;
};

// The dispatcher installed; null while there is none.
XIMAGE3_API TEventDispatcher* EventDispatcher();
XIMAGE3_API void SetEventDispatcher(TEventDispatcher* dispatcher);

// Fires a component's event: through the dispatcher, so that an exception leaving the handler
// reaches the error box; called directly while there is no dispatcher.
XIMAGE3_API void FireEvent(TObject* Sender, const TNotifyEvent& handler);

} // namespace ximage3
