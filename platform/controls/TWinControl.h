// Controls that can take the keyboard focus and hold other controls.
#pragma once

#include "platform/controls/TControl.h"
#include "platform/core/Api.h"

namespace ximage3 {

class XIMAGE3_API TWinControl : public TControl {
public:
    // The owner-only constructor: a control owned by AOwner, without a tab order.
    explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}

    // Position in the parent's tab chain: Tab moves from lower to higher numbers.
    // Controls without a tab order (-1) follow in the order they were created.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);

    // Gives the control the keyboard focus.
    void SetFocus();
    bool Focused() const; // whether the control has the keyboard focus

    // TabOrder, and those of TControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    // Rebuilds the tab chain of the parent's focusable controls.
    void UpdateTabChain();

    int tabOrder_ = -1;
};

} // namespace ximage3
