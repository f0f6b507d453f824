#pragma once

#include <cstdint>

// The renderer's clock origin, taken once per process by the first set-up.
struct ClockState {
    bool started = false;
    std::int64_t frequency = 0;
    std::int64_t origin = 0;
};

extern ClockState clockState;

// The float 0.001 (0x3a83126f) by which whole milliseconds become seconds.
constexpr float kSecondsPerMillisecond = 0.001f;

// Milliseconds since the origin, in 64-bit integer arithmetic, times the float 0.001.
double clockSecondsSinceOrigin();
