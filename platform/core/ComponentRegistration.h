// Registration of components with the form designer's palette.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TComponent.h"

#include <functional>
#include <string>
#include <vector>

namespace ximage3 {

// A form designer's handler of RegisterComponents: puts the classes on the palette page.
using TRegisterComponentsProc =
    std::function<void(const std::string& page, const std::vector<TComponentClass>& classes)>;

// Installed by a form designer; empty in a program.
extern XIMAGE3_API TRegisterComponentsProc RegisterComponentsProc;

// Puts the classes on the palette page. Without an installed RegisterComponentsProc it
// raises EComponentError("Invalid component registration").
XIMAGE3_API void RegisterComponents(const std::string& page,
                                    const std::vector<TComponentClass>& classes);

} // namespace ximage3
