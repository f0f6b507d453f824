#pragma once

#include <cstdint>

#include "host/common/pointer_threshold.h"

// Where the Windows saver's pointer threshold counts from, kept apart from Win32 so that it can
// be checked everywhere.
//
// A change of the screen's size is no input, but it can move the pointer: a screen that shrinks
// past the pointer has the system put the pointer inside the new screen, and the program sees
// that move like any other. Windows tells its windows of the change (WM_DISPLAYCHANGE) before
// the move, but not every system does: under Wine, for a change that the X server makes, the
// move reaches the saver while the screen's size it can ask for is still the old one, and the
// new size follows a few milliseconds later (later still on a busy machine). So a move beyond
// the threshold that comes alone, one jump to one place, is held for a moment: a change of the
// screen's size within it makes it the system's, and the anchor is taken anew where the pointer
// then stands. A hand on a mouse never moves it by one jump: its next move, anywhere else and
// still beyond the threshold, ends the saver at once.

// How long a lone jump beyond the threshold waits for a change of the screen's size, in
// milliseconds: generous, since the system's own work for the change can be slow on a busy
// machine.
constexpr std::uint32_t kPointerJumpHoldMilliseconds = 2000;

struct CursorAnchor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The primary screen's size when the anchor was taken.
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    // A move beyond the threshold that waits for its verdict: where it went, and when.
    bool jumpHeld = false;
    std::int32_t jumpX = 0;
    std::int32_t jumpY = 0;
    std::uint32_t jumpTick = 0;
};

inline CursorAnchor cursorAnchorAt(std::int32_t x, std::int32_t y, std::int32_t screenWidth,
                                   std::int32_t screenHeight) {
    CursorAnchor anchor;
    anchor.x = x;
    anchor.y = y;
    anchor.screenWidth = screenWidth;
    anchor.screenHeight = screenHeight;
    return anchor;
}

// Takes the anchor anew where the pointer stands once the screen's size is no longer the
// anchor's, and lets a held jump go with it. Returns whether it did.
inline bool anchorFollowsScreen(CursorAnchor& anchor, std::int32_t x, std::int32_t y,
                                std::int32_t screenWidth, std::int32_t screenHeight) {
    if (screenWidth == anchor.screenWidth && screenHeight == anchor.screenHeight) return false;
    anchor = cursorAnchorAt(x, y, screenWidth, screenHeight);
    return true;
}

// The verdict on the pointer at (x, y), seen at `nowTick` with the primary screen at its size
// now: whether it ends the saver. A first move beyond the threshold is held (and does not end
// it yet); a later one elsewhere, still beyond, does.
inline bool pointerMoveEndsSaver(CursorAnchor& anchor, std::int32_t x, std::int32_t y,
                                 std::int32_t screenWidth, std::int32_t screenHeight,
                                 std::int32_t threshold, std::uint32_t nowTick) {
    if (anchorFollowsScreen(anchor, x, y, screenWidth, screenHeight)) return false;
    if (!cursorBeyondThreshold(anchor.x, anchor.y, x, y, threshold)) {
        anchor.jumpHeld = false;
        return false;
    }
    if (anchor.jumpHeld) return x != anchor.jumpX || y != anchor.jumpY;
    anchor.jumpHeld = true;
    anchor.jumpX = x;
    anchor.jumpY = y;
    anchor.jumpTick = nowTick;
    return false;
}

// Whether a held jump has waited its time with the screen unchanged, so that it was the user's
// and ends the saver; asked with the pointer and the screen as they are now, so that a change of
// the screen that came meanwhile takes the anchor anew instead. The verdict is given once: the
// jump is no longer held after it. The tick difference wraps as the system's tick count does.
inline bool heldJumpEndsSaver(CursorAnchor& anchor, std::int32_t x, std::int32_t y,
                              std::int32_t screenWidth, std::int32_t screenHeight,
                              std::uint32_t nowTick) {
    if (anchorFollowsScreen(anchor, x, y, screenWidth, screenHeight)) return false;
    if (!anchor.jumpHeld || nowTick - anchor.jumpTick < kPointerJumpHoldMilliseconds) return false;
    anchor.jumpHeld = false;
    return true;
}
