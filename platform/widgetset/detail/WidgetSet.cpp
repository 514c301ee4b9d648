#include "platform/widgetset/detail/WidgetSet.h"

#include "platform/core/Exception.h"

namespace ximage3 {

namespace {

TWidgetSet* installed = nullptr;

} // namespace

TWidgetSet* WidgetSet() {
    return installed;
}

void SetWidgetSet(TWidgetSet* widgetSet) {
    installed = widgetSet;
    // The widget set lays out and rasterises the canvases' text.
    SetTextRenderer(widgetSet);
}

TWidgetSet& RequireWidgetSet() {
    if (!installed) throw EComponentError("No widget set installed");
    return *installed;
}

void MissingWidgetSetPiece(const char* piece) {
    throw EComponentError(std::string("The widget set has no ") + piece);
}

} // namespace ximage3
