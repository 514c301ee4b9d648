// Check boxes. The caption's "&" marks the accelerator, which toggles the box as a click
// does; so does Space on the focused box. OnClick fires whenever Checked changes, by the
// user or by the program, but not while the form is being read.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"

class XIMAGE3_API TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

    // For the widget set: the user toggled the box to `checked`.
    void ToggledByUser(bool checked);

    // Caption, Checked, OnClick, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    void ApplyCaption() override;
    void Store(bool checked, bool notify);

    bool checked_ = false;
};
