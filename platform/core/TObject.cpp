/*
 * Supplies the fallback for classes that do not override Assign: it always throws, naming both
 * dynamic types.
 */
#include "platform/core/TObject.h"

#include "platform/core/Exception.h"

#include <typeinfo>

namespace ximage3 {

void TPersistent::Assign(const TPersistent* Source) {
    // Null is tested first because typeid on a dereferenced null pointer would throw
    // std::bad_typeid.
    const char* from = Source ? typeid(*Source).name() : "nil";
    throw Exception(std::string("Cannot assign a ") + from + " to a " + typeid(*this).name());
}

} // namespace ximage3
