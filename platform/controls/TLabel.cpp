/*
 * Shows a caption through a label widget and links it to the control its accelerator focuses.
 * Reading a form stores only that control's name; Loaded later turns it into a pointer and passes
 * it to SetFocusControl.
 */
#include "platform/controls/TLabel.h"

#include "platform/controls/TWinControl.h"
#include "platform/controls/detail/TWSLabel.h"
#include "platform/core/Exception.h"
#include "platform/widgetset/detail/WidgetSet.h"

namespace ximage3 {

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    WidgetCreated(RequirePiece<TWSLabel>().CreateLabel(*this));
}

void TLabel::SetFocusControl(TWinControl* control) {
    focusControl_ = control;
    if (Handle())
        RequirePiece<TWSLabel>().SetFocusControl(Handle(), control ? control->Handle() : nullptr);
}

void TLabel::ApplyCaption() {
    if (Handle()) RequireWidgetSet().SetCaption(Handle(), Caption());
}

bool TLabel::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TLabel> table{
        {"Caption", [](TLabel& l, R r) { l.SetCaption(r.String()); }},
        {"FocusControl", [](TLabel& l, R r) { l.focusControlName_ = r.Identifier(); }},
    };
    return table.Apply(*this, r) || TControl::ReadProperty(r);
}

// The control named may come later in the form than the label.
void TLabel::Loaded() {
    // Empty when the form named no control or the name was already resolved, so a repeated call
    // does nothing.
    if (focusControlName_.empty()) return;
    TComponent* owner = Owner();
    // A label without an owner, an unknown name and a component that is not a TWinControl all give
    // null and raise below.
    auto* control =
        owner ? dynamic_cast<TWinControl*>(owner->FindComponent(focusControlName_)) : nullptr;
    if (!control) throw EReadError(Name() + ".FocusControl: no control named " + focusControlName_);
    focusControlName_.clear();
    SetFocusControl(control);
}

} // namespace ximage3
