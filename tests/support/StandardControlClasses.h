// The controls the class library registers, read off the registry, so that a test over every
// control covers a new one without a line of its own.
#pragma once

#include "platform/controls/StandardControls.h"
#include "platform/core/detail/ComponentClasses.h"

#include <vector>

// What RegisterStandardControls registers, in its order; the registry is left as it was.
inline std::vector<ximage3::TComponentClass> StandardControlClasses() {
    const ximage3::ComponentClassesSetAside own;
    ximage3::RegisterStandardControls();
    return ximage3::RegisteredComponentClasses();
}
