// Progress bars: a bar filled from Min to Position of the whole numbers Min to Max. The program
// moves it; the user does not.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"

// What the widget of a progress bar shows.
struct TProgressRange {
    int Min = 0;
    int Max = 100;
    int Position = 0;
};

class XIMAGE3_API TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);

    int Min() const { return range_.Min; }
    // A Min above Max raises Max to it, and Position follows into the range.
    void SetMin(int min);
    int Max() const { return range_.Max; }
    // A Max below Min lowers Min to it, and Position follows into the range.
    void SetMax(int max);
    int Position() const { return range_.Position; }
    // Clamped to Min..Max.
    void SetPosition(int position);

    // Min, Max, Position, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    // Stores the range and shows it, unless it is the one shown.
    void Change(TProgressRange range);

    TProgressRange range_;
};
