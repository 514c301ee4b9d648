#include "platform/graphics/detail/TextRenderer.h"

namespace {

TTextRenderer* installed = nullptr;

} // namespace

TTextRenderer* TextRenderer() {
    return installed;
}

void SetTextRenderer(TTextRenderer* renderer) {
    installed = renderer;
}
