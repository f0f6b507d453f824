#pragma once

#include <cstdint>

// The high-resolution counter behind the renderer's clock: a count and the counts per
// second. Windows uses QueryPerformanceCounter/Frequency; POSIX a monotonic clock in
// microseconds, so that count × 1000 stays inside 64 bits for centuries of uptime.
namespace platform {

std::int64_t clockCounter();
std::int64_t clockFrequency();

// Tests drive time themselves: while a source is installed, clockCounter() and
// clockFrequency() answer from it. Passing nullptr restores the system counter.
struct ClockSource {
    std::int64_t (*counter)();
    std::int64_t (*frequency)();
};
void setClockSource(const ClockSource* source);

}  // namespace platform
