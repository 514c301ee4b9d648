// Check boxes. The caption's "&" marks the accelerator, which toggles the box as a click
// does; so does Space on the focused box. OnClick fires whenever Checked changes, by the
// user or by the program, but not while the form is being read.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"

namespace ximage3 {

class XIMAGE3_API TCheckBox : public TWinControl {
public:
    // The owner-only constructor: an unchecked box owned by AOwner, with its widget. Raises
    // EComponentError without a widget set or with one that has no check boxes.
    explicit TCheckBox(TComponent* AOwner);

    // Whether the box is ticked; false at first.
    bool Checked() const { return checked_; }
    // Ticks or clears the box; a change shows at once and fires OnClick.
    void SetChecked(bool checked);

    TNotifyEvent OnClick; // Checked changed (not while the form is being read)

    // For the widget set: the user toggled the box to `checked`.
    void ToggledByUser(bool checked);

    // Caption, Checked, OnClick, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    void ApplyCaption() override;
    void Store(bool checked, bool notify);

    bool checked_ = false;
};

} // namespace ximage3
