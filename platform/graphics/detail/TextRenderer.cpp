/*
 * Keeps one borrowed pointer to the installed renderer; nothing here deletes it.
 */
#include "platform/graphics/detail/TextRenderer.h"

namespace ximage3 {

namespace {

TTextRenderer* installed = nullptr;

} // namespace

TTextRenderer* TextRenderer() {
    return installed;
}

void SetTextRenderer(TTextRenderer* renderer) {
    installed = renderer;
}

} // namespace ximage3
