// Event types of the class library's components.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ximage3 {

class TObject;

// A handler that takes the object raising the event: OnClick, OnCreate.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A handler of files dropped on a window: their full paths, in the order of the drop.
using TDropFilesEvent =
    std::function<void(TObject* Sender, const std::vector<std::string>& FileNames)>;

} // namespace ximage3
