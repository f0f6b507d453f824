#pragma once

#include <cstdint>

#include "host/common/pointer_threshold.h"

// The Windows saver's password grace period, kept apart from Win32 so it can be checked
// everywhere.

// Whether `nowTick` still lies in the grace period that starts at `startTick` and lasts
// `delaySeconds`, its last millisecond included. Both the tick difference and the limit wrap as
// unsigned 32-bit numbers, the way the system tick count itself wraps after 49.7 days.
inline bool withinGracePeriod(std::uint32_t startTick, std::uint32_t nowTick,
                              std::uint32_t delaySeconds) {
    const std::uint32_t elapsed = nowTick - startTick;
    const std::uint32_t limit = delaySeconds * 1000u;
    return elapsed <= limit;
}
