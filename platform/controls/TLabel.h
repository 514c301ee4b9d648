// Labels: a caption on the form. The caption's "&" marks the accelerator ("&&" shows a plain
// "&"): when FocusControl names a control, the accelerator gives that control the focus, the
// way a user reaches a track bar or an edit by its label; without one the mark is only
// dropped. A label takes no focus itself. Several lines are separated by "\n".
#pragma once

#include "platform/controls/TControl.h"
#include "platform/core/Api.h"

namespace ximage3 {

class TWinControl;

class XIMAGE3_API TLabel : public TControl {
public:
    // The owner-only constructor: a label owned by AOwner, with its widget. Raises
    // EComponentError without a widget set or with one that has no labels.
    explicit TLabel(TComponent* AOwner);

    // The control the accelerator focuses; null: none. It must outlive the label's use of it
    // (controls of one form go together).
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);

    // Caption, FocusControl (the name of a component of the same form), and those of TControl.
    bool ReadProperty(const TPropertyReader& reader) override;
    // Finds the FocusControl named in the form text among the owner's components once the
    // form is read; a name that is not a control of that owner raises EReadError.
    void Loaded() override;

private:
    void ApplyCaption() override;

    TWinControl* focusControl_ = nullptr;
    std::string focusControlName_; // read from the form, found once it is loaded
};

} // namespace ximage3
