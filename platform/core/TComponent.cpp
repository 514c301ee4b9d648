#include "platform/core/TComponent.h"

#include "platform/core/Exception.h"
#include "platform/core/detail/ComponentClasses.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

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

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Each owned component leaves our list in its own destructor.
    while (!components_.empty()) delete components_.back();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_) component->owner_->RemoveComponent(component);
    component->owner_ = this;
    components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    components_.erase(it);
    component->owner_ = nullptr;
}

std::string TComponent::ClassName() const {
    if (const TComponentClass* cls = FindComponentClass(typeid(*this))) return cls->Name;
    return typeid(*this).name();
}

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

void TComponent::SetParentComponent(TComponent*) {}

} // namespace ximage3
