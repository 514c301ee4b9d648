/*
 * Looks up fields and methods by name in linear scans: case counts, the first of equal names wins,
 * an unknown one gives null.
 */
#include "platform/streaming/FormBinding.h"

namespace ximage3 {

const TFormBinding::FieldEntry* TFormBinding::FindField(std::string_view name) const {
    for (const FieldEntry& f : fields_)
        if (f.Name == name) return &f;
    return nullptr;
}

const TFormBinding::MethodEntry* TFormBinding::FindMethod(std::string_view name) const {
    for (const MethodEntry& m : methods_)
        if (m.Name == name) return &m;
    return nullptr;
}

} // namespace ximage3
