// Private to the class library: the rule of paced presentation that holds for every widget set
// (see TApplication::PacedPresentation). A window's changed picture may be presented one
// refresh interval after its previous paced presentation; the interval follows the rate set on
// the application object or, without one, the rate the window's screen reports.
#pragma once

#include <chrono>

namespace ximage3 {

using PacingClock = std::chrono::steady_clock;

// What a screen that reports no usable rate is taken to refresh at.
inline constexpr double DefaultRefreshRate = 60.0;

// A rate the pace can follow: 1 to 1000 Hz.
bool UsableRefreshRate(double hz);

// One refresh: at the rate set (0: none), else at the screen's (0 or unusable: the default).
PacingClock::duration RefreshInterval(double setRate, double screenRate);

} // namespace ximage3
