/*
 * Cancels work by throwing EAbort, which unwinds through every caller up to a handler.
 */
#include "platform/core/Exception.h"

namespace ximage3 {

void Abort() {
    throw EAbort();
}

} // namespace ximage3
