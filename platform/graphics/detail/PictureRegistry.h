// The picture registry's lookup, for the class library's own use: a bitmap file may hold a
// picture of another format, which TBitmap reads through the format that recognises it.
// Private to the class library.
#pragma once

#include "platform/graphics/TGraphic.h"

#include <cstdint>
#include <memory>
#include <span>

namespace ximage3 {

// An empty graphic of the first registered format whose Recognizes accepts these first bytes
// (at most TPicture::SignatureBytes of them); null when none does.
std::unique_ptr<TGraphic> CreateGraphicRecognizing(std::span<const std::uint8_t> firstBytes);

} // namespace ximage3
