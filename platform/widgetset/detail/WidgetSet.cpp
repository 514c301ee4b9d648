#include "platform/widgetset/detail/WidgetSet.h"

#include "platform/core/Exception.h"

namespace {

TWidgetSet* installed = nullptr;

} // namespace

TWidgetSet* WidgetSet() {
    return installed;
}

void SetWidgetSet(TWidgetSet* widgetSet) {
    installed = widgetSet;
}

TWidgetSet& RequireWidgetSet() {
    if (!installed) throw EComponentError("No widget set installed");
    return *installed;
}
