#include "host/linux/software_renderer.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace {

constexpr long long k720p = 1280LL * 720;
constexpr long long k1080p = 1920LL * 1080;
constexpr long long k1440p = 2560LL * 1440;
constexpr long long k2160p = 3840LL * 2160;

// The table tools/thread-table.sh measured, at its sizes and between them: a frame takes the
// threads of the first size at least as large as itself, and a core count between two measured
// ones those of the smaller.
TEST(SoftwareRenderer, FewestThreadsThatHoldTheRateForTheFrameSizeAndTheCores) {
    struct Case {
        long long pixels;
        int cores;
        int threads;
    };
    const Case cases[] = {
        {k720p, 1, 0},  {k1080p, 1, 0},    {k1440p, 1, 1},     {k2160p, 1, 1}, {k720p, 2, 0},
        {k1080p, 2, 2}, {k1440p, 2, 2},    {k2160p, 2, 2},     {k720p, 4, 0},  {k1080p, 4, 2},
        {k1440p, 4, 4}, {k2160p, 4, 4},    {k720p, 5, 0},      {k1080p, 5, 2}, {k1440p, 5, 4},
        {k2160p, 5, 5}, {k720p + 1, 5, 2}, {k1080p + 1, 5, 4}, {1, 5, 0},      {4 * k2160p, 5, 5},
        {k2160p, 3, 3}, {k1080p, 3, 2},    {k2160p, 15, 5},    {k2160p, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(softwareRendererThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " pixels on " << c.cores << " cores";
    }
}

TEST(SoftwareRenderer, NeverMoreThreadsThanCores) {
    for (long long pixels : {1LL, k720p, k1080p, k1440p, k2160p, 4 * k2160p}) {
        for (int cores = 0; cores <= 64; ++cores) {
            EXPECT_LE(softwareRendererThreads(pixels, cores), cores > 0 ? cores : 0)
                << pixels << " pixels on " << cores << " cores";
        }
    }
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
    const std::string saved = own != nullptr ? own : "";
    const bool hadOwn = own != nullptr;
    if (before != nullptr) {
        setenv("LP_NUM_THREADS", before, 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
    limitSoftwareRendererThreads(k1080p);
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
    const std::string chosen = std::to_string(softwareRendererThreads(k1080p, availableCores()));
    struct Case {
        const char* before;
        std::string after;
    };
    const Case cases[] = {{nullptr, chosen}, {"7", "7"}, {"0", "0"}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(settingAfterLimit(c.before), c.after)
            << (c.before != nullptr ? c.before : "unset");
    }
}

}  // namespace

namespace {

// A frame larger than the one the threads were chosen for asks for more only when the rule
// gives it more, and never when the user chose the count.
TEST(SoftwareRenderer, LargerFramesAskForMoreThreadsOnlyWhenTheRuleGivesMore) {
    const char* own = std::getenv("LP_NUM_THREADS");
    const std::string saved = own != nullptr ? own : "";
    const bool hadOwn = own != nullptr;
    const int cores = availableCores();

    unsetenv("LP_NUM_THREADS");
    limitSoftwareRendererThreads(k720p);
    EXPECT_FALSE(softwareRendererNeedsMoreThreads(k720p));
    EXPECT_EQ(softwareRendererNeedsMoreThreads(k2160p),
              softwareRendererThreads(k2160p, cores) > softwareRendererThreads(k720p, cores));
    // Set for the larger size, as a new GL display is: the smaller one asks for nothing more.
    limitSoftwareRendererThreads(k2160p);
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"),
              std::to_string(softwareRendererThreads(k2160p, cores)));
    EXPECT_FALSE(softwareRendererNeedsMoreThreads(k720p));

    // The user's count, whatever the size.
    setenv("LP_NUM_THREADS", "7", 1);
    EXPECT_FALSE(softwareRendererNeedsMoreThreads(16 * k2160p));
    limitSoftwareRendererThreads(16 * k2160p);
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "7");
    if (hadOwn) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

}  // namespace
