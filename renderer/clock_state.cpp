/*
 * Turns counter readings into seconds; set-up must fill clockState first, or the division is by
 * zero.
 */
#include "renderer/clock_state.h"

#include "platform/clock.h"

ClockState clockState;

double clockSecondsSinceOrigin() {
    const std::int64_t elapsed = platform::clockCounter() - clockState.origin;
    // Multiplying before dividing keeps the fraction: 1500000 counts at 1000000 per second give
    // 1500.
    const std::int64_t milliseconds = elapsed * 1000 / clockState.frequency;
    return static_cast<double>(milliseconds) * static_cast<double>(kSecondsPerMillisecond);
}
