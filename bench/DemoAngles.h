// The angles of the demo's animation, for the benchmarks: 0, then one step on while the angle is
// below the double nearest 2 pi, as Button1Click turns (25 angles). raster_bench links the raster
// routines alone, so the numbers are repeated here; frame_bench, which has the demo, checks that
// they agree with it.
#pragma once

#include <vector>

namespace bench {

inline constexpr double kDemoRotationStep = 0.261799;
inline constexpr double kDemoFullTurn = 6.283185307179586;

inline std::vector<double> DemoAngles() {
    std::vector<double> angles;
    for (double a = 0.0; a < kDemoFullTurn; a += kDemoRotationStep) angles.push_back(a);
    return angles;
}

} // namespace bench
