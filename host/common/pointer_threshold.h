#pragma once

#include <cstdint>

// The pointer rule every saver ends on, kept apart from any window system so that the Windows
// saver, the Wayland saver and their tests share one definition.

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
