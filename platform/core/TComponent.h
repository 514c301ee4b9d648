// Components: objects with an owner that destroys them, created by class name through
// a registry whose factories call the owner-only ("virtual") constructor.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TObject.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace ximage3 {

class TComponent;

// What the class registry knows of a component class.
struct XIMAGE3_API TComponentClass {
    std::string Name;                         // "TButton"
    TComponent* (*Create)(TComponent* Owner); // calls the owner-only constructor
    const std::type_info* Type;               // the C++ type that Create makes
};

class XIMAGE3_API TComponent : public TPersistent {
public:
    // The owner-only constructor: the one that the form reader and CreateForm call.
    explicit TComponent(TComponent* AOwner);
    // Destroys every component this one owns, the last inserted first, then leaves its owner.
    ~TComponent() override;

    // The component that destroys this one with itself (null for none), and this one's name
    // among the components of its owner.
    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The components this one owns, in the order they were inserted; FindComponent finds one by
    // its name (null for none).
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const {
        return components_.at(static_cast<std::size_t>(index));
    }
    TComponent* FindComponent(std::string_view name) const;

    // Takes or gives up ownership without destroying anything.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // For the form reader: the component is read nested in `parent` (the form, or the object
    // around it). Nothing here; a control takes a control as its parent.
    virtual void SetParentComponent(TComponent* parent);

    // The class's registered name ("TXImage3"), or the C++ type's name when unregistered.
    std::string ClassName() const;

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
};

// The class registry. Registering a name again with the same type is harmless; with
// another type it raises EComponentError.
XIMAGE3_API void RegisterComponentClass(const TComponentClass& cls);
XIMAGE3_API const TComponentClass* FindComponentClass(std::string_view name);
XIMAGE3_API const TComponentClass* FindComponentClass(const std::type_info& type);

// The registry's entry for class T under `name`: made with `new T(owner)`.
template <class T>
TComponentClass ComponentClassOf(std::string name) {
    return TComponentClass{
        std::move(name), [](TComponent* owner) -> TComponent* { return new T(owner); }, &typeid(T)};
}

// Registers class T under `name`, so that form resources can create it by that name.
template <class T>
void RegisterClass(std::string name) {
    RegisterComponentClass(ComponentClassOf<T>(std::move(name)));
}

} // namespace ximage3
