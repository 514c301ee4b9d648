// The class registry (its entries live here, and RegisterComponentClass and FindComponentClass
// of TComponent.h work on them) as a whole, for the tests: what is registered, and a registry
// set aside while a test runs, so that a test that registers classes neither sees nor leaves any
// of another test's. Private to the class library.
#pragma once

#include "platform/core/TComponent.h"

#include <deque>
#include <vector>

namespace ximage3 {

// The registered classes, in the order of their registration.
std::vector<TComponentClass> RegisteredComponentClasses();

// From construction to destruction the registry is empty but for what is registered meanwhile;
// the destructor forgets that and puts back what was registered before. Entries found before
// stay valid. Not to be nested across threads: the tests hold one at a time.
class ComponentClassesSetAside {
public:
    ComponentClassesSetAside();
    ~ComponentClassesSetAside();
    ComponentClassesSetAside(const ComponentClassesSetAside&) = delete;
    ComponentClassesSetAside& operator=(const ComponentClassesSetAside&) = delete;

private:
    std::deque<TComponentClass> kept_;
};

} // namespace ximage3
