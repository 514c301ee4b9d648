// Progress bars: a bar filled from Min to Position of the whole numbers Min to Max. The program
// moves it; the user does not.
#pragma once

#include "platform/controls/TWinControl.h"
#include "platform/core/Api.h"

namespace ximage3 {

// What the widget of a progress bar shows.
struct TProgressRange {
    int Min = 0;      // the empty bar's value
    int Max = 100;    // the full bar's value
    int Position = 0; // the value shown, Min to Max
};

class XIMAGE3_API TProgressBar : public TWinControl {
public:
    // The owner-only constructor: a bar owned by AOwner, with its widget: 0 to 100, at 0.
    // Raises EComponentError without a widget set or with one that has no progress bars.
    explicit TProgressBar(TComponent* AOwner);

    // The empty bar's value.
    int Min() const { return range_.Min; }
    // A Min above Max raises Max to it, and Position follows into the range.
    void SetMin(int min);
    int Max() const { return range_.Max; } // the full bar's value
    // A Max below Min lowers Min to it, and Position follows into the range.
    void SetMax(int max);
    int Position() const { return range_.Position; } // the value shown, Min to Max
    // Clamped to Min..Max.
    void SetPosition(int position);

    // Min, Max, Position, and those of TWinControl.
    bool ReadProperty(const TPropertyReader& reader) override;

private:
    // Stores the range and shows it, unless it is the one shown.
    void Change(TProgressRange range);

    TProgressRange range_;
};

} // namespace ximage3
