/*
 * Keeps the beat by adding delay to the last due time, or restarts it at a late swap.
 */
#include "host/linux/frame_schedule.h"

std::int64_t nextFrameDue(std::int64_t previousDue, std::int64_t now, std::int64_t delay) {
    const std::int64_t due = previousDue + delay;
    // With previousDue 100 and delay 20, now 115 gives 120, but now 150 gives 150.
    return now > due ? now : due;
}

std::int64_t waitUntilDue(std::int64_t due, std::int64_t now) {
    return due > now ? due - now : 0;
}

std::int64_t waitForFrame(const FrameSchedule& schedule, std::int64_t now) {
    return schedule.started ? waitUntilDue(schedule.due, now) : 0;
}

void scheduleAfterSwap(FrameSchedule& schedule, std::int64_t swapped, std::int64_t delay) {
    schedule.due = schedule.started ? nextFrameDue(schedule.due, swapped, delay) : swapped + delay;
    schedule.started = true;
}
