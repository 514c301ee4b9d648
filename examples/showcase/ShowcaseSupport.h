// What the showcase's units share: its figures and the small helpers of its texts.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace showcase {

using namespace ximage3;

// As in the demo: 25 frames, of which the last is the first again, a full turn later.
constexpr int TurnFrames = 25;
constexpr double TurnStep = 0.261799;
constexpr double Pi = 3.14159265358979323846;
// Around the working area in the view.
constexpr TColor Backdrop = RGB(0x30, 0x30, 0x30);
// Behind a picture's own clear pixels: squares of two greys, as picture viewers show them.
constexpr TColor CheckLight = RGB(0x78, 0x78, 0x78);
constexpr TColor CheckDark = RGB(0x58, 0x58, 0x58);
constexpr int CheckSize = 8;

inline double MicrosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

inline std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The side of the square that holds the picture at every angle: its diagonal, whole.
inline long long WorkingSide(long long width, long long height) {
    return static_cast<long long>(std::ceil(std::sqrt(double(width * width + height * height))));
}

} // namespace showcase
