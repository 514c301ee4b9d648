/*
 * Adds keyboard focus and tab order to controls. A new tab order re-sorts the siblings under the
 * same parent and links their widgets pair by pair; without a parent only the number is stored.
 */
#include "platform/controls/TWinControl.h"

#include "platform/widgetset/detail/WidgetSet.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace ximage3 {

void TWinControl::SetTabOrder(int order) {
    if (order == tabOrder_) return;
    tabOrder_ = order;
    UpdateTabChain();
}

// Children that are not TWinControls or have no widget yet are left out of the chain.
void TWinControl::UpdateTabChain() {
    TControl* parent = Parent();
    if (!parent) return;
    std::vector<TWinControl*> chain;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i)); w && w->Handle())
            chain.push_back(w);
    // Ordered ones first by number; the rest keep their order of creation.
    std::stable_sort(chain.begin(), chain.end(), [](TWinControl* a, TWinControl* b) {
        // Negative orders sort as INT_MAX, so they come last: 2, -1, 0 becomes 0, 2, -1.
        int ka = a->tabOrder_ < 0 ? INT_MAX : a->tabOrder_;
        int kb = b->tabOrder_ < 0 ? INT_MAX : b->tabOrder_;
        return ka < kb;
    });
    // Starting at 1 links A to B, then B to C, and does nothing for fewer than two controls.
    for (std::size_t i = 1; i < chain.size(); ++i)
        RequireWidgetSet().SetTabOrder(chain[i - 1]->Handle(), chain[i]->Handle());
}

void TWinControl::SetFocus() {
    if (Handle()) RequireWidgetSet().SetFocus(Handle());
}

bool TWinControl::Focused() const {
    // Without a widget the answer is false, and the widget set is not asked.
    return Handle() && RequireWidgetSet().Focused(Handle());
}

bool TWinControl::ReadProperty(const TPropertyReader& r) {
    static const PropertyTable<TWinControl> table{
        {"TabOrder", [](TWinControl& c, const TPropertyReader& r) { c.SetTabOrder(r.Integer()); }},
    };
    return table.Apply(*this, r) || TControl::ReadProperty(r);
}

} // namespace ximage3
