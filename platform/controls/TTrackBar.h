// Track bars: a slider over the whole numbers Min to Max. The user moves it with the mouse,
// the arrow keys (LineSize a step), Page Up and Page Down (PageSize), Home and End; ticks
// are shown every Frequency positions. OnChange fires whenever Position changes, by the
// user or by the program, but not while the form is being read.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"
#include "platform/core/Events.h"

// What the widget of a track bar shows.
struct XIMAGE3_API TTrackBarRange {
    int Min = 0;
    int Max = 10;
    int Position = 0;
    int LineSize = 1;
    int PageSize = 2;
    int Frequency = 1;
};

class XIMAGE3_API TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);

    int Min() const { return range_.Min; }
    // A Min above Max raises Max to it, and Position follows into the range.
    void SetMin(int min);
    int Max() const { return range_.Max; }
    // A Max below Min lowers Min to it, and Position follows into the range.
    void SetMax(int max);
    int Position() const { return range_.Position; }
    // Clamped to Min..Max.
    void SetPosition(int position);
    int LineSize() const { return range_.LineSize; }
    void SetLineSize(int size);
    int PageSize() const { return range_.PageSize; }
    void SetPageSize(int size);
    int Frequency() const { return range_.Frequency; }
    void SetFrequency(int frequency);

    TNotifyEvent OnChange;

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
