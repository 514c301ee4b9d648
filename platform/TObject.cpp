/*
 * The base assignment copies nothing and always throws.
 */
#include "platform/TObject.h"

#include "platform/Exception.h"

#include <typeinfo>

// A null Source is never dereferenced; the message says "nil".
void TPersistent::Assign(const TPersistent* Source) {
    const char* from = Source ? typeid(*Source).name() : "nil";
    throw Exception(std::string("Cannot assign a ") + from + " to a " + typeid(*this).name());
}
