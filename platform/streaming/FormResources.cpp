#include "platform/streaming/FormResources.h"

#include <map>
#include <mutex>
#include <string_view>

namespace ximage3 {

namespace {

// Class names in order, looked up by string_view. (A type of this file rather than
// std::less<>: the map's out-of-line members are then this file's too, not exported.)
struct NameOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

struct ResourceTable {
    std::mutex lock;
    std::map<std::string, std::string, NameOrder> texts;
};

ResourceTable& Resources() {
    static ResourceTable table;
    return table;
}

} // namespace

void RegisterFormResource(std::string className, std::string_view text) {
    ResourceTable& t = Resources();
    std::lock_guard guard(t.lock);
    t.texts[std::move(className)] = std::string(text);
}

std::optional<std::string_view> FindFormResource(std::string_view className) {
    ResourceTable& t = Resources();
    std::lock_guard guard(t.lock);
    auto it = t.texts.find(className);
    if (it == t.texts.end()) return std::nullopt;
    return std::string_view(it->second);
}

} // namespace ximage3
