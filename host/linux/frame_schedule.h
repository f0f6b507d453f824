#pragma once

#include <cstdint>

// When the next frame is due, on a fixed schedule: each frame is due one delay after the
// previous one was due, however long drawing took, so the rate does not drift with the cost of
// a frame. A frame that is already late when the previous one ends is drawn at once and the
// schedule starts again from that moment, so a slow spell is never followed by a burst of
// catching-up frames. Times are microseconds on any monotonic clock.
std::int64_t nextFrameDue(std::int64_t previousDue, std::int64_t now, std::int64_t delay);

// How long to wait from now until due; zero once it is due.
std::int64_t waitUntilDue(std::int64_t due, std::int64_t now);

// A saver loop's schedule. The first frame is drawn at once, and the beat starts at its swap:
// the first frame pays for loading the pictures and building the driver's programs, and a beat
// started before it would put the second frame right behind the first, so the first frame-rate
// sample would count one frame too many.
struct FrameSchedule {
    std::int64_t due = 0;
    bool started = false;  // once the first frame has been swapped
};

// How long to wait from now until the next frame; zero before the first.
std::int64_t waitForFrame(const FrameSchedule& schedule, std::int64_t now);

// Moves the schedule on past a frame swapped at `swapped`.
void scheduleAfterSwap(FrameSchedule& schedule, std::int64_t swapped, std::int64_t delay);
