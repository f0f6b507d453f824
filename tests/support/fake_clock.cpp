/*
 * Answers the platform clock from two plain variables, so time stands still until a test changes
 * fakeClockCount.
 */
#include "tests/support/fake_clock.h"

#include "platform/clock.h"

std::int64_t fakeClockCount = 0;

namespace {

std::int64_t fakeFrequency = 1;

std::int64_t readFakeCount() {
    return fakeClockCount;
}
std::int64_t readFakeFrequency() {
    return fakeFrequency;
}
const platform::ClockSource fakeClock = {readFakeCount, readFakeFrequency};

}  // namespace

void installFakeClock(std::int64_t countsPerSecond) {
    // Installing sets the rate but leaves fakeClockCount as it was.
    fakeFrequency = countsPerSecond;
    platform::setClockSource(&fakeClock);
}

void removeFakeClock() {
    platform::setClockSource(nullptr);
}
