#include "platform/controls/TCheckBox.h"

#include "platform/controls/detail/TWSCheckBox.h"
#include "platform/core/EventDispatcher.h"
#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    WidgetCreated(RequirePiece<TWSCheckBox>().CreateCheckBox(*this));
}

void TCheckBox::SetChecked(bool checked) {
    Store(checked, true);
}

void TCheckBox::Store(bool checked, bool notify) {
    if (checked == checked_) return;
    checked_ = checked;
    if (Handle()) RequirePiece<TWSCheckBox>().SetChecked(Handle(), checked_);
    if (!notify) return;
    FireEvent(this, OnClick);
}

void TCheckBox::ToggledByUser(bool checked) {
    // The program's own changes come back equal and do nothing. The widget shows the user's
    // state already: telling it again is the echo that breaks an editing widget.
    if (checked == checked_) return;
    checked_ = checked;
    FireEvent(this, OnClick);
}

void TCheckBox::ApplyCaption() {
    if (Handle()) RequireWidgetSet().SetCaption(Handle(), Caption());
}

bool TCheckBox::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TCheckBox> table{
        {"Caption", [](TCheckBox& c, R r) { c.SetCaption(r.String()); }},
        // Silent: the form's handlers may need controls not read yet.
        {"Checked", [](TCheckBox& c, R r) { c.Store(r.Boolean(), false); }},
        {"OnClick", [](TCheckBox& c, R r) { c.OnClick = r.Method(); }},
    };
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}

} // namespace ximage3
