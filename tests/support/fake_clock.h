#pragma once

#include <cstdint>

// A high-resolution counter that a test moves by hand: while installed, the platform clock
// answers fakeClockCount at the given number of counts per second.
extern std::int64_t fakeClockCount;

void installFakeClock(std::int64_t countsPerSecond);
void removeFakeClock();
