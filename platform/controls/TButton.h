// Push buttons. The caption's "&" marks the accelerator: "&Rotate Image" is clicked by
// Alt+R; "&&" shows a plain "&". OnClick fires for the mouse, for Space on the focused
// button and for the accelerator.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"

namespace ximage3 {

class XIMAGE3_API TButton : public TWinControl {
public:
    // The owner-only constructor: a button owned by AOwner, with its widget. Raises
    // EComponentError without a widget set or with one that has no buttons.
    explicit TButton(TComponent* AOwner);

    TNotifyEvent OnClick; // the button was clicked (mouse, Space, accelerator or Click)

    // Clicks the button from the program: runs OnClick as a user's click does.
    void Click();

    // Caption, OnClick, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    void ApplyCaption() override;
};

} // namespace ximage3
