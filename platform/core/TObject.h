// Roots of the class library: every class-library object derives from TObject and
// is destroyed through its virtual destructor.
#pragma once

#include "platform/core/Api.h"

namespace ximage3 {

class XIMAGE3_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An object whose state can be copied from another one of a compatible class.
class XIMAGE3_API TPersistent : public TObject {
public:
    // Copies Source's state into this object; raises EConvertError-like Exception
    // when the classes do not fit. The default accepts nothing.
    virtual void Assign(const TPersistent* Source);
};

} // namespace ximage3
