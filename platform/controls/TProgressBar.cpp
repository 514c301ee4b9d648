/*
 * Keeps a range in which Min never exceeds Max and Position lies between them, and shows it on the
 * widget. The setters edit a copy of range_ and hand it to Change, which clamps, compares, stores
 * and sends it.
 */
#include "platform/controls/TProgressBar.h"

#include "platform/controls/detail/TWSProgressBar.h"
#include "platform/streaming/TPropertyReader.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <algorithm>

namespace ximage3 {

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    WidgetCreated(RequirePiece<TWSProgressBar>().CreateProgressBar(*this));
    // WidgetCreated passes on only TControl's state, and Change would skip an unchanged range, so
    // the defaults are sent here.
    if (Handle()) RequirePiece<TWSProgressBar>().SetProgressRange(Handle(), range_);
}

void TProgressBar::Change(TProgressRange range) {
    // std::clamp requires Min not to exceed Max; SetMin and SetMax ensure that before calling.
    range.Position = std::clamp(range.Position, range.Min, range.Max);
    if (range.Min == range_.Min && range.Max == range_.Max && range.Position == range_.Position)
        return;
    range_ = range;
    if (Handle()) RequirePiece<TWSProgressBar>().SetProgressRange(Handle(), range_);
}

void TProgressBar::SetMin(int min) {
    TProgressRange r = range_;
    r.Min = min;
    // From 0 to 100 at 50, a Min of 150 gives 150 to 150, and Change then moves Position to 150.
    r.Max = std::max(r.Max, min);
    Change(r);
}

void TProgressBar::SetMax(int max) {
    TProgressRange r = range_;
    r.Max = max;
    r.Min = std::min(r.Min, max);
    Change(r);
}

void TProgressBar::SetPosition(int position) {
    TProgressRange r = range_;
    r.Position = position;
    Change(r);
}

bool TProgressBar::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TProgressBar> table{
        {"Min", [](TProgressBar& p, R r) { p.SetMin(r.Integer()); }},
        {"Max", [](TProgressBar& p, R r) { p.SetMax(r.Integer()); }},
        {"Position", [](TProgressBar& p, R r) { p.SetPosition(r.Integer()); }},
    };
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}

} // namespace ximage3
