/*
 * Hands component classes to the handler installed in RegisterComponentsProc, and raises an error
 * when none is installed.
 */
#include "platform/core/ComponentRegistration.h"

#include "platform/core/Exception.h"

namespace ximage3 {

TRegisterComponentsProc RegisterComponentsProc;

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes) {
    if (!RegisterComponentsProc) throw EComponentError("Invalid component registration");
    RegisterComponentsProc(page, classes);
}

} // namespace ximage3
