#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/linux/frame_rate.h"
#include "host/linux/frame_schedule.h"
#include "host/x11/monitor_choice.h"

namespace {

// Frames drawn on a hand-moved clock: each frame is due, then takes its cost to draw; the
// schedule says when the next one is due.
std::vector<std::int64_t> dueTimes(std::int64_t delay, const std::vector<std::int64_t>& costs) {
    std::vector<std::int64_t> due;
    std::int64_t clock = 1000;
    std::int64_t next = clock;
    for (std::int64_t cost : costs) {
        clock += waitUntilDue(next, clock);
        due.push_back(clock);
        clock += cost;
        next = nextFrameDue(next, clock, delay);
    }
    return due;
}

TEST(FrameSchedule, KeepsAFixedBeatAndNeverCatchesUpInABurst) {
    struct Case {
        const char* what;
        std::int64_t delay;
        std::vector<std::int64_t> costs;
        std::vector<std::int64_t> drawnAt;
    };
    const Case cases[] = {
        {"cheap frames: one delay apart, however long each took",
         20000,
         {3000, 9000, 1, 19999},
         {1000, 21000, 41000, 61000}},
        {"a late frame: the next at once, then the beat again from there",
         20000,
         {3000, 45000, 3000, 3000},
         {1000, 21000, 66000, 86000}},
        {"every frame slower than the delay: each one right after the last",
         20000,
         {25000, 25000, 25000},
         {1000, 26000, 51000}},
        {"a frame that ends exactly on time is not late", 20000, {20000, 1000}, {1000, 21000}},
        {"no delay: back to back", 0, {5000, 7000, 1}, {1000, 6000, 13000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dueTimes(c.delay, c.costs), c.drawnAt) << c.what;
    }
}

TEST(FrameSchedule, WaitsOnlyUntilTheFrameIsDue) {
    EXPECT_EQ(waitUntilDue(50000, 30000), 20000);
    EXPECT_EQ(waitUntilDue(50000, 50000), 0);
    EXPECT_EQ(waitUntilDue(50000, 90000), 0);
}

// Swaps on a hand-moved clock; the figures of every sample that completes.
std::vector<FrameRateFigures> figuresFor(const std::vector<double>& swapTimes, double drawing) {
    FrameRateCounter counter;
    std::vector<FrameRateFigures> reports;
    for (double swap : swapTimes) {
        FrameRateFigures figures;
        if (countSwappedFrame(counter, swap - drawing, swap, 1.0, &figures)) {
            reports.push_back(figures);
        }
    }
    return reports;
}

std::vector<double> evenSwaps(double start, double interval, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(start + interval * i);
    return times;
}

// Frames as a saver's loop draws them on a hand-moved clock from its start at 1000: the time
// each was drawn at.
std::vector<std::int64_t> loopDrawTimes(std::int64_t delay,
                                        const std::vector<std::int64_t>& costs) {
    FrameSchedule schedule;
    std::vector<std::int64_t> drawn;
    std::int64_t clock = 1000;
    for (std::int64_t cost : costs) {
        clock += waitForFrame(schedule, clock);
        drawn.push_back(clock);
        clock += cost;
        scheduleAfterSwap(schedule, clock, delay);
    }
    return drawn;
}

TEST(FrameSchedule, StartsTheBeatAtTheFirstSwap) {
    struct Case {
        const char* what;
        std::int64_t delay;
        std::vector<std::int64_t> costs;
        std::vector<std::int64_t> drawnAt;
    };
    const Case cases[] = {
        {"the first frame at once, the second one delay after its swap",
         20000,
         {3000, 3000, 3000},
         {1000, 24000, 44000}},
        {"a first frame slower than the delay is not followed at once",
         100000,
         {150000, 5000, 5000},
         {1000, 251000, 351000}},
        {"later late frames still restart the beat without a burst",
         20000,
         {1000, 45000, 3000},
         {1000, 22000, 67000}},
        {"no delay: back to back", 0, {5000, 7000, 1}, {1000, 6000, 13000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loopDrawTimes(c.delay, c.costs), c.drawnAt) << c.what;
    }
}

// At -delay 100000 the overlay's first figure is ten frames a second however long the first
// frame took: the frame after it is not drawn early.
TEST(FrameSchedule, FirstFrameRateSampleAfterASlowFirstFrameIsTheRateAsked) {
    FrameSchedule schedule;
    FrameRateCounter counter;
    std::vector<double> rates;
    std::int64_t clock = 1000;
    for (int frame = 0; frame < 40; ++frame) {
        clock += waitForFrame(schedule, clock);
        const std::int64_t start = clock;
        clock += frame == 0 ? 180000 : 4000;
        FrameRateFigures figures;
        if (countSwappedFrame(counter, static_cast<double>(start) * 1e-6,
                              static_cast<double>(clock) * 1e-6, 1.0, &figures)) {
            rates.push_back(figures.framesPerSecond);
        }
        scheduleAfterSwap(schedule, clock, 100000);
    }
    // The second frame ends 4 ms further from the first swap than later ones from theirs:
    // 9.96 in the first sample. A beat started before the first frame reads 10.9 there.
    ASSERT_GE(rates.size(), 2u);
    for (double rate : rates) EXPECT_NEAR(rate, 10.0, 0.05);
}

TEST(FrameRate, IsTheSwapsOverTheTimeBetweenThem) {
    // 61.7 frames a second, each 4 ms of drawing: the first swap opens the first sample.
    const std::vector<FrameRateFigures> steady =
        figuresFor(evenSwaps(10.0, 1.0 / 61.7, 200), 0.004);
    ASSERT_EQ(steady.size(), 3u);
    for (const FrameRateFigures& figures : steady) {
        EXPECT_NEAR(figures.framesPerSecond, 61.7, 1e-6);
        EXPECT_NEAR(figures.busyShare, 0.004 * 61.7, 1e-6);
    }

    // A pause of half a second counts as time without swaps, not as lost frames.
    std::vector<double> stalled = evenSwaps(0.0, 0.1, 6);  // 0.0 … 0.5
    stalled.push_back(1.0);
    stalled.push_back(1.25);
    const std::vector<FrameRateFigures> withStall = figuresFor(stalled, 0.01);
    ASSERT_EQ(withStall.size(), 1u);
    EXPECT_NEAR(withStall[0].framesPerSecond, 6.0 / 1.0, 1e-9);
    EXPECT_NEAR(withStall[0].busyShare, 6 * 0.01 / 1.0, 1e-9);

    // Fewer than a second of swaps makes no figure yet.
    EXPECT_TRUE(figuresFor(evenSwaps(0.0, 0.2, 5), 0.01).empty());
}

TEST(FullscreenArea, PrefersRandrsPrimaryThenItsFirstThenXineramaThenTheScreen) {
    const ScreenArea whole = {0, 0, 2080, 1024};
    const ScreenArea left = {0, 0, 1280, 1024};
    const ScreenArea right = {1280, 0, 800, 600};
    const ScreenArea empty = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<MonitorRecord> randr;
        std::vector<ScreenArea> xinerama;
        ScreenArea expected;
    };
    const Case cases[] = {
        {"the primary, wherever it is listed", {{left, false}, {right, true}}, {left}, right},
        {"no primary: the first", {{right, false}, {left, false}}, {left}, right},
        {"a monitor without area is passed over", {{empty, true}, {left, false}}, {right}, left},
        {"no RandR monitors: Xinerama's first", {}, {right, left}, right},
        {"only empty monitors: Xinerama's first", {{empty, false}}, {right}, right},
        {"neither: the whole screen", {}, {}, whole},
    };
    for (const Case& c : cases) {
        const ScreenArea got =
            chooseFullscreenArea(c.randr.data(), static_cast<int>(c.randr.size()),
                                 c.xinerama.data(), static_cast<int>(c.xinerama.size()), whole);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
}

}  // namespace
