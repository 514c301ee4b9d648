/*
 * Keeps the ownership tree: each component points to its owner, and the owner lists it in turn.
 * InsertComponent and RemoveComponent change both sides together, and construction and destruction
 * go through them.
 */
#include "platform/core/TComponent.h"

#include <algorithm>
#include <vector>

namespace ximage3 {

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Each owned component leaves our list in its own destructor.
    while (!components_.empty()) delete components_.back();
    // Without this the owner would keep a dangling pointer and delete it again.
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // Searches direct children only; of duplicate names, the first inserted wins.
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // Leaving the former owner first keeps a component in one list, so it is deleted once.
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

void TComponent::SetParentComponent(TComponent*) {}

} // namespace ximage3
