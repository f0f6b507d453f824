#include <gtest/gtest.h>

#include <cmath>

#include "renderer/clock_state.h"
#include "renderer/mirror_transition.h"
#include "tests/renderer/renderer_fixture.h"

namespace {

constexpr double kMillisecond = static_cast<double>(kSecondsPerMillisecond);

class ClockTest : public RendererTest {};

TEST_F(ClockTest, NowIsZeroAtSetUpAndThenCountsWholeMillisecondsSinceTheOrigin) {
    advanceFakeClock(3.0);  // set-up does not wait for the counter to be anywhere
    setUpRenderer();
    EXPECT_EQ(renderer.now, 0.0);
    EXPECT_EQ(probe().nowAtStart, 0.0);

    // Truncated to the millisecond, never rounded up.
    advanceFakeClock(1.2345999);
    renderer.renderFrame(true);
    EXPECT_EQ(renderer.now, 1234.0 * kMillisecond);

    // Two frames within one millisecond see the same time.
    advanceFakeClock(0.0004);
    renderer.renderFrame(true);
    EXPECT_EQ(renderer.now, 1234.0 * kMillisecond);
    advanceFakeClock(0.0006);
    renderer.renderFrame(true);
    EXPECT_EQ(renderer.now, 1235.0 * kMillisecond);
}

TEST_F(ClockTest, TheOriginIsTakenOncePerProcess) {
    setUpRenderer();
    advanceFakeClock(2.0);
    renderer.renderFrame(true);

    Renderer second(makeProbeScene);
    second.setUp(kSize, kSize);
    EXPECT_EQ(second.now, 0.0);
    advanceFakeClock(0.5);
    second.renderFrame(true);
    EXPECT_EQ(second.now, 2500.0 * kMillisecond);
    second.tearDown();
}

// After 30 days a 32-bit float would step by a quarter of a second; the clock, and the
// transitions that read it, must still move by single milliseconds.
TEST_F(ClockTest, ThirtyDaysOnTimeAndTransitionsStillMoveInWholeMilliseconds) {
    setUpRenderer();
    constexpr double kThirtyDays = 30.0 * 86400.0;
    advanceFakeClock(kThirtyDays);
    renderer.renderFrame(true);
    const double base = renderer.now;
    EXPECT_NEAR(base, kThirtyDays, 1.0);

    for (int ms = 1; ms <= 5; ++ms) {
        advanceFakeClock(0.001);
        renderer.renderFrame(true);
        EXPECT_NEAR(renderer.now - base, ms * 0.001, 1e-7) << ms;
    }

    // A transition from 36 to 20 degrees, one frame per millisecond: its angle falls
    // steadily, in steps no wider than the steepest part of the easing allows.
    forceTableEntry(4);
    probe().animatedRequestsInAdvance = 1;
    advanceFakeClock(0.001);
    renderer.renderFrame(true);
    ASSERT_TRUE(mirrorTransition.active);
    EXPECT_EQ(transitionalConfig.wedgeAngle, 36.0f);

    float previous = transitionalConfig.wedgeAngle;
    const double steepestStep = 1.5 * 16.0 / 2000.0;
    int frames = 0;
    while (mirrorTransition.active && frames < 3000) {
        advanceFakeClock(0.001);
        renderer.renderFrame(true);
        ++frames;
        const float angle = transitionalConfig.wedgeAngle;
        ASSERT_LE(angle, previous) << "frame " << frames;
        ASSERT_LE(previous - angle, steepestStep * 1.01) << "frame " << frames;
        if (frames > 10 && frames < 1990) {
            ASSERT_LT(angle, previous) << "frame " << frames;
        }
        if (frames == 1000) {
            EXPECT_NEAR(angle, 28.0, 1e-4);
        }
        previous = angle;
    }
    EXPECT_EQ(frames, 2000);
    EXPECT_EQ(transitionalConfig.wedgeAngle, 20.0f);
}

}  // namespace
