// The class registry: the classes form resources name, found by name or by C++ type.
#include "platform/core/detail/ComponentClasses.h"

#include "platform/core/Exception.h"

#include <deque>
#include <mutex>

namespace ximage3 {

namespace {

struct Registry {
    std::mutex lock;
    std::deque<TComponentClass> classes; // deque: entries never move
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void RegisterComponentClass(const TComponentClass& cls) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const TComponentClass& known : r.classes) {
        if (known.Name != cls.Name) continue;
        if (*known.Type == *cls.Type) return;
        throw EComponentError("A class named " + cls.Name + " already exists");
    }
    r.classes.push_back(cls);
}

const TComponentClass* FindComponentClass(std::string_view name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const TComponentClass& known : r.classes)
        if (known.Name == name) return &known;
    return nullptr;
}

const TComponentClass* FindComponentClass(const std::type_info& type) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const TComponentClass& known : r.classes)
        if (*known.Type == type) return &known;
    return nullptr;
}

std::vector<TComponentClass> RegisteredComponentClasses() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return {r.classes.begin(), r.classes.end()};
}

// The deques are swapped whole: their entries do not move, so a pointer FindComponentClass gave
// before stays good once they are back.
ComponentClassesSetAside::ComponentClassesSetAside() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    kept_.swap(r.classes);
}

ComponentClassesSetAside::~ComponentClassesSetAside() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.classes.swap(kept_);
}

} // namespace ximage3
