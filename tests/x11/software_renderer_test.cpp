/*
 * Checks the thread count picked for a number of cores, the core count behind it, and how the two
 * end up in LP_NUM_THREADS. The tests change the process's own affinity and environment, so each
 * change is undone before the next test runs.
 */
#include "host/linux/software_renderer.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

TEST(SoftwareRenderer, TwoFromTwoCoresOnAndNoneOnOneCore) {
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 2}, {6, 2}, {15, 2}, {64, 2}};
    for (const auto& c : cases) EXPECT_EQ(softwareRendererThreads(c[0]), c[1]) << c[0];
}

TEST(SoftwareRenderer, CountsTheCoresTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // Core 0 may be outside the allowed set, so the first allowed one is looked up.
    std::size_t first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // EXPECT, not ASSERT: a failure must still reach the call that restores the full mask.
    EXPECT_EQ(availableCores(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(availableCores(), CPU_COUNT(&all));
}

// The variable as limitSoftwareRendererThreads leaves it, starting from `before` (nullptr:
// unset); the caller's own value is put back afterwards.
std::string settingAfterLimit(const char* before) {
    const char* own = std::getenv("LP_NUM_THREADS");
    // Copied, since setenv and unsetenv may invalidate the pointer from getenv.
    const std::string saved = own != nullptr ? own : "";
    const bool hadOwn = own != nullptr;
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", before, 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    limitSoftwareRendererThreads();
    const char* after = std::getenv("LP_NUM_THREADS");
    const std::string result = after != nullptr ? after : "(unset)";
    if (hadOwn) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    return result;
}

TEST(SoftwareRenderer, SetsTheThreadsOnlyWhenTheUserHasNot) {
    // Computed, as it depends on the machine: "2" on four cores, "0" on one.
    const std::string chosen = std::to_string(softwareRendererThreads(availableCores()));
    struct Case {
        const char* before;
        std::string after;
    };
    // An empty value counts as set and stays, hence "(unset)" for a missing one.
    const Case cases[] = {{nullptr, chosen}, {"7", "7"}, {"0", "0"}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(settingAfterLimit(c.before), c.after)
            << (c.before != nullptr ? c.before : "unset");
    }
}

}  // namespace
