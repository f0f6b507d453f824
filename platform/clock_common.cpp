/*
 * Answers both clock queries from the installed source or, without one, from the platform's system
 * functions. Only the pointer is stored, so a source must outlive its installation.
 */
#include "platform/clock.h"

namespace platform {

std::int64_t systemClockCounter();
std::int64_t systemClockFrequency();

namespace {
const ClockSource* installedSource = nullptr;
}

void setClockSource(const ClockSource* source) {
    installedSource = source;
}

std::int64_t clockCounter() {
    return installedSource ? installedSource->counter() : systemClockCounter();
}

std::int64_t clockFrequency() {
    return installedSource ? installedSource->frequency() : systemClockFrequency();
}

}  // namespace platform
