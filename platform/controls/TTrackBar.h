// Track bars: a slider over the whole numbers Min to Max. The user moves it with the mouse,
// the arrow keys (LineSize a step), Page Up and Page Down (PageSize), Home and End; ticks
// are shown every Frequency positions. OnChange fires whenever Position changes, by the
// user or by the program, but not while the form is being read.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"

namespace ximage3 {

// What the widget of a track bar shows.
struct XIMAGE3_API TTrackBarRange {
    int Min = 0;       // the lowest position
    int Max = 10;      // the highest position
    int Position = 0;  // the slider's position, Min to Max
    int LineSize = 1;  // the step of an arrow key
    int PageSize = 2;  // the step of Page Up and Page Down
    int Frequency = 1; // a tick every this many positions
};

class XIMAGE3_API TTrackBar : public TWinControl {
public:
    // The owner-only constructor: a track bar owned by AOwner, with its widget: 0 to 10, at 0.
    // Raises EComponentError without a widget set or with one that has no track bars.
    explicit TTrackBar(TComponent* AOwner);

    // The lowest position.
    int Min() const { return range_.Min; }
    // A Min above Max raises Max to it, and Position follows into the range.
    void SetMin(int min);
    int Max() const { return range_.Max; } // the highest position
    // A Max below Min lowers Min to it, and Position follows into the range.
    void SetMax(int max);
    int Position() const { return range_.Position; } // the slider's position, Min to Max
    // Clamped to Min..Max.
    void SetPosition(int position);
    // The step of the arrow keys and of Page Up and Page Down (each at least 1), and the ticks'
    // distance (at least 0); the setters raise a smaller value to that.
    int LineSize() const { return range_.LineSize; }
    void SetLineSize(int size);
    int PageSize() const { return range_.PageSize; }
    void SetPageSize(int size);
    int Frequency() const { return range_.Frequency; }
    void SetFrequency(int frequency);

    TNotifyEvent OnChange; // Position changed (not while the form is being read)

    // For the widget set: the user moved the slider to `position`.
    void MovedByUser(int position);

    // Min, Max, Position, LineSize, PageSize, Frequency, OnChange, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    // Stores the range, shows it, and fires OnChange if the position moved.
    void Change(TTrackBarRange range);

    TTrackBarRange range_;
    bool reading_ = false; // inside ReadProperty
};

} // namespace ximage3
