// Form resources compiled into the program, each registered under its form's class name.
// add_form_resource(target file.dfm ClassName) in CMake generates the registration.
#pragma once

#include "platform/core/Api.h"

#include <optional>
#include <string>
#include <string_view>

namespace ximage3 {

// Registers (or replaces) the text of the form class's resource.
XIMAGE3_API void RegisterFormResource(std::string className, std::string_view text);
// The registered text, or nothing.
XIMAGE3_API std::optional<std::string_view> FindFormResource(std::string_view className);

// Generated code registers its resource through a static object of this type.
struct XIMAGE3_API FormResourceRegistrar {
    // Registers `text` as the resource of the form class `className` (RegisterFormResource).
    FormResourceRegistrar(const char* className, std::string_view text) {
        RegisterFormResource(className, text);
    }
};

} // namespace ximage3
