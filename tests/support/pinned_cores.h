#pragma once
// The test's own cores, for the tests that start the saver: a child process inherits them, and
// the saver chooses its rendering threads by them.
#include <sched.h>

// Pins the test to the first `wanted` of the cores it may run on (all of them when it has
// fewer) while it lives, and gives it its cores back after.
class PinnedCores {
public:
    explicit PinnedCores(int wanted) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t some;
        CPU_ZERO(&some);
        int taken = 0;
        for (unsigned cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
            if (!CPU_ISSET(cpu, &saved_)) continue;
            CPU_SET(cpu, &some);
            ++taken;
        }
        sched_setaffinity(0, sizeof some, &some);
    }
    ~PinnedCores() { sched_setaffinity(0, sizeof saved_, &saved_); }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;

private:
    cpu_set_t saved_;
};
