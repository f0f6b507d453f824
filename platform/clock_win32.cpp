/*
 * Reads the Windows performance counter in its own units; a count becomes seconds only after
 * division by the frequency.
 */
#include <windows.h>

#include <cstdint>

namespace platform {

std::int64_t systemClockCounter() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

std::int64_t systemClockFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace platform
