/*
 * Checks how a change of wedge angle is eased over two seconds, by driving whole frames under a
 * fake clock and comparing both the transition's state and the replays that come back through GL
 * feedback. A request made inside advance() switches currentConfig at once, while mirrorTransition
 * keeps the start, target and time, and transitionalConfig holds the angle composed from them.
 * Both of these are process-wide, so the fixture's SetUp resets them before each test. The frame
 * helpers move the clock first and render afterwards, so elapsed time counts from the frame that
 * made the request.
 */
#include "renderer/mirror_transition.h"

#include <gtest/gtest.h>

#include <cstring>

#include "renderer/easing.h"
#include "tests/renderer/renderer_fixture.h"

namespace {

// The expected values lie on 3d² − 2d³: at 0.25 that is 0.1875 − 0.03125 = 0.15625.
TEST(Easing, SmoothstepPassesThroughItsFixedPointsWithFlatEnds) {
    const struct {
        double d;
        double s;
    } cases[] = {{0.0, 0.0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1.0, 1.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(easeSmoothstep(c.d), c.s) << c.d;
    // The step is a power of two, so the sum has no rounding error and the loop does reach 1.0.
    for (double d = 0.0; d <= 1.0; d += 0.0625) {
        EXPECT_NEAR(easeSmoothstep(1.0 - d), 1.0 - easeSmoothstep(d), 1e-15) << d;
    }
    // Near an end the curve rises by about 3h², a slope of 3e-4 here; a linear ease would give 1
    // and fail.
    const double h = 1e-4;
    EXPECT_LT(easeSmoothstep(h) / h, 1e-3);
    EXPECT_LT((1.0 - easeSmoothstep(1.0 - h)) / h, 1e-3);
}

// Compares exactly, without tolerance, since the landing frame has to equal the table entry. In
// the planes memcmp even tells 0.0 from -0.0, which == would not.
bool sameConfig(const MirrorConfig& a, const MirrorConfig& b) {
    return a.wedgeAngle == b.wedgeAngle && a.wedgeCount == b.wedgeCount &&
           a.cornerC.x == b.cornerC.x && a.cornerC.y == b.cornerC.y && a.cornerB.x == b.cornerB.x &&
           a.cornerB.y == b.cornerB.y && a.edgeLength == b.edgeLength &&
           std::memcmp(a.clipPlane0, b.clipPlane0, sizeof a.clipPlane0) == 0 &&
           std::memcmp(a.clipPlane1, b.clipPlane1, sizeof a.clipPlane1) == 0;
}

class SetUpTransitionTest : public RendererTest {};

TEST_F(SetUpTransitionTest, SetUpsRequestLeavesTheTransitionIdle) {
    forceTableEntry(2);
    setUpRenderer();
    EXPECT_FALSE(mirrorTransition.active);
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[2]);

    advanceFakeClock(0.5);
    const FeedbackFrame frame = renderFeedbackFrame();
    EXPECT_FALSE(mirrorTransition.active);
    EXPECT_EQ(renderer.chooseFrameConfig(), renderer.currentConfig);
    expectReplays(frame, renderer.configs[2].wedgeAngle, 15, true);
}

// The renderer starts on the 36-degree entry; transitions are requested from inside the
// scene's advance(), as the cereal-box scene does.
class MirrorTransitionTest : public RendererTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it resets the clock, the transition and the forced draws
        // that the following lines build on.
        RendererTest::SetUp();
        forceTableEntry(0);
        setUpRenderer();
        advanceFakeClock(5.0);
        renderer.renderFrame(true);
    }

    // A frame, `seconds` after the previous one, whose advance() asks for animated changes
    // to the given table entries.
    FeedbackFrame frameRequesting(double seconds, std::initializer_list<int> entries) {
        // Slots without an entry stay 0, a draw that picks table entry 0. Three slots are passed
        // on, so one frame can ask for at most three chosen entries.
        int draws[8] = {0};
        int n = 0;
        for (int k : entries) draws[n++] = tableEntryDraw(k);
        forceRandomSequence({draws[0], draws[1], draws[2]});
        probe().animatedRequestsInAdvance = n;
        return frameAfter(seconds);
    }
    FeedbackFrame frameAfter(double seconds) {
        advanceFakeClock(seconds);
        return renderFeedbackFrame();
    }
};

TEST_F(MirrorTransitionTest, RequestInsideAdvanceComposesTheStartAngleThatFrame) {
    const FeedbackFrame frame = frameRequesting(0.016, {4});
    EXPECT_TRUE(mirrorTransition.active);
    EXPECT_EQ(mirrorTransition.startTime, renderer.now);
    EXPECT_EQ(mirrorTransition.startAngle, 36.0f);
    EXPECT_EQ(mirrorTransition.targetAngle, 20.0f);
    EXPECT_EQ(mirrorTransition.duration, 2.0f);
    // The current entry switches at once; only the composition eases.
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[4]);
    EXPECT_EQ(transitionalConfig.wedgeAngle, 36.0f);
    expectReplays(frame, 36.0f, 10, true);
}

TEST_F(MirrorTransitionTest, HalfwayFrom36To20Composes28DegreesWithThirteenWedges) {
    frameRequesting(0.016, {4});
    const FeedbackFrame frame = frameAfter(1.0);
    EXPECT_TRUE(mirrorTransition.active);
    // Half of the 2 s eases to 0.5, and 36 − 16 × 0.5 = 28. 360 / 28 is about 12.86, rounded up to
    // 13 wedges.
    EXPECT_EQ(transitionalConfig.wedgeAngle, 28.0f);
    EXPECT_EQ(transitionalConfig.wedgeCount, 13);
    expectReplays(frame, 28.0f, 13, true);
}

TEST_F(MirrorTransitionTest, FirstFrameAtOrAfterTwoSecondsLandsExactlyOnTheTarget) {
    for (const double last : {2.0, 2.75}) {
        SCOPED_TRACE(testing::Message() << "last frame at " << last << " s");
        // The second round needs an idle transition and the 36-degree entry again, because the
        // first round ended on entry 4.
        mirrorTransition = MirrorTransition{};
        renderer.currentConfig = &renderer.configs[0];
        frameRequesting(0.016, {4});
        frameAfter(1.999);
        EXPECT_TRUE(mirrorTransition.active);
        // One millisecond before the end the angle is still about 0.00001 degrees above 20, which
        // a float can show.
        EXPECT_GT(transitionalConfig.wedgeAngle, 20.0f);

        // Each advance is rounded to whole ticks, 19990000 + 10000 in the first round, so the
        // elapsed time is exactly 2 s.
        const FeedbackFrame lastFrame = frameAfter(last - 1.999);
        EXPECT_FALSE(mirrorTransition.active);
        EXPECT_TRUE(sameConfig(transitionalConfig, renderer.configs[4]));
        expectReplays(lastFrame, 20.0f, 18, true);

        EXPECT_EQ(renderer.chooseFrameConfig(), &renderer.configs[4]);
        expectReplays(frameAfter(0.016), 20.0f, 18, true);
        EXPECT_FALSE(mirrorTransition.active);
    }
}

TEST_F(MirrorTransitionTest, RequestAfterTwoSecondsButBeforeTheEndingFrameStartsAtTheOldTarget) {
    frameRequesting(0.016, {4});
    frameAfter(0.5);
    // No frame has ended the 36-to-20 transition when, 3 s on, the next change comes: its
    // progress is clamped to 1 rather than run past the end of the easing.
    const FeedbackFrame frame = frameRequesting(2.5, {1});
    EXPECT_TRUE(mirrorTransition.active);
    // Without the clamp, 3 s would be d = 1.5, where 3d² − 2d³ is back at 0 and the start angle
    // would come out as 36.
    EXPECT_EQ(mirrorTransition.startAngle, 20.0f);
    EXPECT_EQ(mirrorTransition.targetAngle, 30.0f);
    EXPECT_EQ(mirrorTransition.startTime, renderer.now);
    expectReplays(frame, 20.0f, 18, true);
}

TEST_F(MirrorTransitionTest, TwoRequestsInOneFrameKeepTheFirstsStartAngle) {
    frameRequesting(0.016, {4});
    // 1.5 s into 36-to-20 the eased progress is 0.84375: 22.5 degrees on screen.
    const FeedbackFrame frame = frameRequesting(1.5, {1, 5});
    // 36 − 16 × 0.84375 = 22.5. No time passes between the two requests, so the second finds the
    // same angle on screen and the target moves on from 30 to 18.
    EXPECT_EQ(mirrorTransition.startAngle, 22.5f);
    EXPECT_EQ(mirrorTransition.targetAngle, 18.0f);
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[5]);
    expectReplays(frame, 22.5f, 16, true);

    const FeedbackFrame halfway = frameAfter(1.0);
    EXPECT_EQ(transitionalConfig.wedgeAngle, 20.25f);
    expectReplays(halfway, 20.25f, 18, true);
}

TEST_F(MirrorTransitionTest, RequestWithoutAnimationLeavesARunningTransitionOnItsWay) {
    frameRequesting(0.016, {4});
    frameAfter(0.5);
    const MirrorTransition before = mirrorTransition;
    forceTableEntry(6);
    renderer.requestMirrorChange(false);
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[6]);
    EXPECT_TRUE(mirrorTransition.active);
    EXPECT_EQ(mirrorTransition.startAngle, before.startAngle);
    EXPECT_EQ(mirrorTransition.targetAngle, before.targetAngle);
    EXPECT_EQ(mirrorTransition.startTime, before.startTime);

    // The old easing still finishes on its own target of 20 degrees, and the frame after it jumps
    // to entry 6.
    frameAfter(1.5);
    EXPECT_FALSE(mirrorTransition.active);
    EXPECT_EQ(transitionalConfig.wedgeAngle, 20.0f);
    expectReplays(frameAfter(0.016), renderer.configs[6].wedgeAngle, 23, true);
}

}  // namespace
