#pragma once
// The monotonic clock and a pause on it, for the tests and tools that poll for what they wait on.
#include <time.h>

#include <cerrno>
#include <cmath>

inline double secondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline void pause(double seconds) {
    const double whole = std::floor(seconds);
    timespec wait = {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    // A signal (a child ending) cuts the sleep short; the rest is slept.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
