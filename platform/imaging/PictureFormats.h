// The picture formats of the class library beyond Windows bitmaps.
#pragma once

#include "platform/core/Api.h"

namespace ximage3 {

// Registers PNG, GIF, JPEG and WebP with TPicture (after the Windows bitmaps it always has), so
// that TPicture::LoadFromFile reads them and GraphicFilter() lists them. Calling it again adds
// only those that were unregistered since.
XIMAGE3_API void RegisterPictureFormats();

} // namespace ximage3
