#include "platform/controls/TTrackBar.h"

#include "platform/controls/detail/TWSTrackBar.h"
#include "platform/core/EventDispatcher.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <algorithm>

namespace ximage3 {

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    WidgetCreated(RequirePiece<TWSTrackBar>().CreateTrackBar(*this));
    if (Handle()) RequirePiece<TWSTrackBar>().SetTrackBarRange(Handle(), range_);
}

void TTrackBar::Change(TTrackBarRange range) {
    range.Position = std::clamp(range.Position, range.Min, range.Max);
    const bool moved = range.Position != range_.Position;
    range_ = range;
    if (Handle()) RequirePiece<TWSTrackBar>().SetTrackBarRange(Handle(), range_);
    if (!moved || reading_) return;
    FireEvent(this, OnChange);
}

void TTrackBar::SetMin(int min) {
    TTrackBarRange r = range_;
    r.Min = min;
    r.Max = std::max(r.Max, min);
    Change(r);
}

void TTrackBar::SetMax(int max) {
    TTrackBarRange r = range_;
    r.Max = max;
    r.Min = std::min(r.Min, max);
    Change(r);
}

void TTrackBar::SetPosition(int position) {
    TTrackBarRange r = range_;
    r.Position = position;
    Change(r);
}

void TTrackBar::SetLineSize(int size) {
    TTrackBarRange r = range_;
    r.LineSize = std::max(size, 1);
    Change(r);
}

void TTrackBar::SetPageSize(int size) {
    TTrackBarRange r = range_;
    r.PageSize = std::max(size, 1);
    Change(r);
}

void TTrackBar::SetFrequency(int frequency) {
    TTrackBarRange r = range_;
    r.Frequency = std::max(frequency, 0);
    Change(r);
}

void TTrackBar::MovedByUser(int position) {
    // The widget reports the program's own changes too; those are already known.
    if (position == range_.Position) return;
    // A position inside the range stands as the slider shows it, and the slider is not told it
    // again (the echo); one outside is put back in, and that the slider must be told.
    if (position < range_.Min || position > range_.Max) {
        SetPosition(position);
        return;
    }
    range_.Position = position;
    FireEvent(this, OnChange);
}

bool TTrackBar::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    static const PropertyTable<TTrackBar> table{
        {"Min", [](TTrackBar& t, R r) { t.SetMin(r.Integer()); }},
        {"Max", [](TTrackBar& t, R r) { t.SetMax(r.Integer()); }},
        {"Position", [](TTrackBar& t, R r) { t.SetPosition(r.Integer()); }},
        {"LineSize", [](TTrackBar& t, R r) { t.SetLineSize(r.Integer()); }},
        {"PageSize", [](TTrackBar& t, R r) { t.SetPageSize(r.Integer()); }},
        {"Frequency", [](TTrackBar& t, R r) { t.SetFrequency(r.Integer()); }},
        {"OnChange", [](TTrackBar& t, R r) { t.OnChange = r.Method(); }},
    };
    // Silent: the form's handlers may need controls not read yet.
    reading_ = true;
    bool known = false;
    try {
        known = table.Apply(*this, r) || TWinControl::ReadProperty(r);
    } catch (...) {
        reading_ = false;
        throw;
    }
    reading_ = false;
    return known;
}

} // namespace ximage3
