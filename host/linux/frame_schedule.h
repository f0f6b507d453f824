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
