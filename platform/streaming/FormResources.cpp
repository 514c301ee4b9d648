/*
 * Keeps form texts in one mutex-guarded map, from class name to text.
 */
#include "platform/streaming/FormResources.h"

#include <map>
#include <mutex>

namespace ximage3 {

namespace {

struct ResourceTable {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> texts;
};

ResourceTable& Resources() {
    // Built on first use, so registrars that run during static initialisation find it ready in
    // whatever order they run.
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
    // Views the stored string: registering this class again invalidates it, other classes don't.
    return std::string_view(it->second);
}

} // namespace ximage3
