/*
 * Connects a push button to its widget: the constructor has the widget set create it, and later
 * caption changes reach it only while a handle exists.
 */
#include "platform/controls/TButton.h"

#include "platform/controls/detail/TWSButton.h"
#include "platform/core/EventDispatcher.h"
#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    WidgetCreated(RequirePiece<TWSButton>().CreateButton(*this));
}

void TButton::Click() {
    FireEvent(this, OnClick);
}

void TButton::ApplyCaption() {
    if (Handle()) RequireWidgetSet().SetCaption(Handle(), Caption());
}

bool TButton::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TButton> table{
        {"Caption", [](TButton& b, R r) { b.SetCaption(r.String()); }},
        {"OnClick", [](TButton& b, R r) { b.OnClick = r.Method(); }},
    };
    // The button's own table goes first; TWinControl is asked only when that applies nothing.
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}

} // namespace ximage3
