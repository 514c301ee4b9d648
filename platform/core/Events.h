// Event types of the class library's components.
#pragma once

#include <functional>

class TObject;

// A handler that takes the object raising the event: OnClick, OnCreate.
using TNotifyEvent = std::function<void(TObject* Sender)>;
