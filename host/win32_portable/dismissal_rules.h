#pragma once

#include <cstdint>

// The saver's two numeric dismissal rules, kept apart from Win32 so they can be checked
// everywhere.

// Whether the cursor at (x, y) has gone farther than `threshold` pixels from the anchor on
// either axis. The comparison is signed and strict: a negative threshold is exceeded by every
// position, the anchor itself included. The distances are formed in 64 bits so that no pair of
// screen coordinates can overflow.
inline bool cursorBeyondThreshold(std::int32_t anchorX, std::int32_t anchorY, std::int32_t x,
                                  std::int32_t y, std::int32_t threshold) {
    const std::int64_t dx = static_cast<std::int64_t>(x) - anchorX;
    const std::int64_t dy = static_cast<std::int64_t>(y) - anchorY;
    return (dx < 0 ? -dx : dx) > threshold || (dy < 0 ? -dy : dy) > threshold;
}

// Whether `nowTick` still lies in the grace period that starts at `startTick` and lasts
// `delaySeconds`, its last millisecond included. Both the tick difference and the limit wrap as
// unsigned 32-bit numbers, the way the system tick count itself wraps after 49.7 days.
inline bool withinGracePeriod(std::uint32_t startTick, std::uint32_t nowTick,
                              std::uint32_t delaySeconds) {
    const std::uint32_t elapsed = nowTick - startTick;
    const std::uint32_t limit = delaySeconds * 1000u;
    return elapsed <= limit;
}
