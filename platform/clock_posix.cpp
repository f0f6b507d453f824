#include <time.h>

#include <cstdint>

namespace platform {

// Microseconds rather than nanoseconds: the clock tick multiplies the count by 1000, and a
// nanosecond count would overflow 64 bits after about 106 days of uptime.
std::int64_t systemClockCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::int64_t systemClockFrequency() {
    return 1000000;
}

}  // namespace platform
