/*
 * Turns a refresh rate into the time between paced presentations.
 */
#include "platform/forms/detail/FramePacing.h"

#include <cmath>

namespace ximage3 {

bool UsableRefreshRate(double hz) {
    return std::isfinite(hz) && hz >= 1.0 && hz <= 1000.0;
}

PacingClock::duration RefreshInterval(double setRate, double screenRate) {
    double hz = setRate;
    // Set to 0 with a 144 Hz screen, the rate is 144; with an unusable screen rate too, it is the
    // default.
    if (!UsableRefreshRate(hz))
        hz = UsableRefreshRate(screenRate) ? screenRate : DefaultRefreshRate;
    return std::chrono::duration_cast<PacingClock::duration>(
        std::chrono::duration<double>(1.0 / hz));
}

} // namespace ximage3
