/*
 * Checks how cards cross the scene, wrap and take on a new look, and that this motion stays
 * precise after long running times. The tests set a card's birth and the renderer's clock by hand,
 * then call advance(), which derives phase, position and angle from the two. Wrapping respawns the
 * card and ticks the scene's segment, which may change the mirrors in the middle of a pass over
 * the cards. Since respawning consumes random values in a fixed order, the tests script the draws
 * and count them too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/mirror_transition.h"
#include "tests/scene/scene_test_support.h"

namespace {

// The path runs from −edge at phase 0 to 2 × edge at phase 1. It is computed in double and
// narrowed once, which lets the tests compare positions with exact equality.
float expectedX(float edge, float phase) {
    const double e = static_cast<double>(edge);
    return static_cast<float>(e * static_cast<double>(phase) * 3.0 - e);
}

}  // namespace

TEST_F(SceneTest, UniformSceneGivesEveryRespawningCardItsOwnValues) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    scene->uniform = true;
    scene->randomKinds = true;
    scene->spin = 250.0f;
    scene->sizeLevel = 1.1f;
    scene->kind = 9;
    for (std::size_t i = 0; i < kCardCount; ++i) {
        const std::size_t before = random.used();
        scene->cards[i].respawn();
        // In a uniform segment the spin, size and kind come from the scene, so a further draw
        // would shift the random sequence for whatever follows.
        EXPECT_EQ(random.used(), before + 2) << "only height and depth are drawn";
        EXPECT_EQ(scene->cards[i].spinRate, 250.0f);
        // The scene's size level is added to a base of 0.25, giving 1.35 here.
        EXPECT_EQ(scene->cards[i].scale, 1.1f + 0.25f);
        EXPECT_EQ(scene->cards[i].kind, 9);
        // Kind 9 is column 1 of the second row: 1 × 0.125 across and 0.375 down.
        EXPECT_EQ(scene->cards[i].texLeft, 0.125f);
        EXPECT_EQ(scene->cards[i].texTop, 0.375f);
    }

    // A card keeps its look until its own next respawn.
    scene->spin = 30.0f;
    scene->kind = 2;
    scene->cards[4].respawn();
    EXPECT_EQ(scene->cards[4].spinRate, 30.0f);
    EXPECT_EQ(scene->cards[3].spinRate, 250.0f);
    EXPECT_EQ(scene->cards[3].kind, 9);
}

TEST_F(SceneTest, CardOutsideAUniformSegmentDrawsItsOwnLook) {
    struct Case {
        bool randomKinds;
        int roll;  // every draw of the respawn
        int kind;
        std::size_t draws;
    };
    // A respawn outside a uniform segment draws height, depth, spin and size, and a fifth value
    // for the kind only when kinds are random. Otherwise the card takes the scene's kind, 6,
    // whatever the roll.
    for (const Case& c : {Case{true, 0, 0, 5}, Case{true, kRandTop, 15, 5},
                          Case{false, kRandTop, 6, 4}, Case{false, 16384, 6, 4}}) {
        scripted_random::Scope random;
        auto scene = makeScene();
        scene->start();
        scene->uniform = false;
        scene->randomKinds = c.randomKinds;
        scene->spin = 300.0f;
        scene->sizeLevel = 1.4f;
        scene->kind = 6;
        // Queued after start(), so that the scene's own draws can't use up the values meant for
        // this respawn.
        random.then(std::vector<int>(c.draws, c.roll));
        const std::size_t before = random.used();
        Card& card = scene->cards[7];
        card.respawn();
        // The script being used up shows that no draw is missing; the count below shows that none
        // is extra.
        EXPECT_TRUE(random.scriptUsedUp());
        EXPECT_EQ(random.used(), before + c.draws);
        EXPECT_EQ(card.kind, c.kind);
        EXPECT_GE(card.spinRate, 0.0f);
        // The limits follow from the levels set above: 600 is twice the spin of 300, and 1.65 is
        // 0.25 plus the size level of 1.4.
        EXPECT_LE(card.spinRate, 600.0f);
        EXPECT_GE(card.scale, 0.25f);
        EXPECT_LE(card.scale, 1.65f);
        EXPECT_GE(card.position.y, -2.4f);
        EXPECT_LE(card.position.y, 0.0f);
        EXPECT_GE(card.position.z, 0.0f);
        EXPECT_LE(card.position.z, 2.0f);
        if (c.roll == 0) {
            EXPECT_EQ(card.spinRate, 0.0f);
            EXPECT_EQ(card.scale, 0.25f);
        }
    }
}

TEST_F(SceneTest, KindsMapToTheirAtlasCells) {
    struct Case {
        int kind;
        float left, top, right, bottom;
    };
    // Cells are an eighth wide and three eighths high, eight to a row. Kind 15 is column 7 of row
    // 1, from (0.875, 0.375) to (1, 0.75). These fractions are exact in binary, so equality can be
    // tested.
    const Case cases[] = {{0, 0.0f, 0.0f, 0.125f, 0.375f},
                          {7, 0.875f, 0.0f, 1.0f, 0.375f},
                          {8, 0.0f, 0.375f, 0.125f, 0.75f},
                          {15, 0.875f, 0.375f, 1.0f, 0.75f}};
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    // Makes respawn() take the kind from the scene instead of drawing or keeping one.
    scene->uniform = true;
    for (const Case& c : cases) {
        scene->kind = c.kind;
        Card& card = scene->cards[0];
        card.respawn();
        EXPECT_EQ(card.texLeft, c.left) << c.kind;
        EXPECT_EQ(card.texTop, c.top) << c.kind;
        EXPECT_EQ(card.texLeft + card.texWidth, c.right) << c.kind;
        EXPECT_EQ(card.texTop + card.texHeight, c.bottom) << c.kind;
    }
}

TEST_F(SceneTest, PhaseOfExactlyOneDrawsAtTheFarEndWithoutWrapping) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    scene->segmentLength = 16;
    Card& card = scene->cards[2];
    // A crossing takes 32 s, so at 100 this card has done exactly one. The wrap needs a phase
    // above 1, not equal to it.
    card.birth = 68.0;
    rig.renderer.now = 100.0;
    const std::size_t before = random.used();

    card.advance();
    EXPECT_EQ(card.phase, 1.0f);
    EXPECT_EQ(card.position.x, expectedX(rig.renderer.currentConfig->edgeLength, 1.0f));
    EXPECT_EQ(card.angle, card.spinRate);
    EXPECT_EQ(scene->segmentStep, 0);
    EXPECT_EQ(random.used(), before);

    // One millisecond later the phase is 1.00003, so the card wraps to 0.00003 and the segment
    // ticks once.
    rig.renderer.now = 100.001;
    card.advance();
    EXPECT_EQ(scene->segmentStep, 1);
    EXPECT_LT(card.phase, 0.001f);
}

TEST_F(SceneTest, PauseLongerThanACrossingTicksAndRespawnsOnce) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    scene->uniform = false;
    scene->randomKinds = true;
    scene->segmentLength = 16;
    scene->segmentStep = 3;
    Card& card = scene->cards[5];
    card.birth = 0.0;
    rig.renderer.now = 70.0;  // p = 2.1875
    const std::size_t before = random.used();

    card.advance();
    EXPECT_EQ(card.phase, 0.1875f);
    // The two whole crossings are dropped together: birth moves by 2 × 32 s and the phase keeps
    // the remainder, 0.1875. The step still rises by one, from 3 to 4, and the look is drawn once.
    EXPECT_EQ(card.birth, 64.0);
    EXPECT_EQ(scene->segmentStep, 4);
    EXPECT_EQ(random.used(), before + 5) << "one respawn, no segment start";
    EXPECT_EQ(card.angle, static_cast<float>(0.1875 * static_cast<double>(card.spinRate)));
}

TEST_F(SceneTest, MirrorChangeDuringAWrapMovesOnlyTheLaterCardsToTheNewEdge) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    Renderer& renderer = rig.renderer;
    // Fixes the old edge length, which would otherwise depend on the entry drawn during setup.
    renderer.currentConfig = &renderer.configs[0];
    mirrorTransition = MirrorTransition{};
    // At time 0 this card is at 33 / 32, so it wraps and keeps a phase of 0.03125.
    scene->cards[0].birth = -33.0;  // only card 0 wraps at 0 (card 15 sits at exactly 1)
    // The first segment: uniform, with a mirror change to the 22-wedge entry.
    random.then({randForBucket(3, 16), kRandBelowHalf, 0, 0, kRandTop, kRandTop, kRandTop});
    // Two values are enough, because the segment that has just started is uniform.
    random.then({16384, 16384});  // the card's height and depth

    scene->advance();
    EXPECT_TRUE(random.scriptUsedUp());
    ASSERT_EQ(renderer.currentConfig, &renderer.configs[6]);
    EXPECT_TRUE(mirrorTransition.active);
    const float oldEdge = renderer.configs[0].edgeLength;
    const float newEdge = renderer.configs[6].edgeLength;
    EXPECT_EQ(scene->cards[0].phase, 0.03125f);
    // Card 0 triggered the change, yet is still placed with the edge length from before it. The
    // cards after it in the same advance() already see the new one.
    EXPECT_EQ(scene->cards[0].position.x, expectedX(oldEdge, 0.03125f));
    for (std::size_t i = 1; i < kCardCount; ++i) {
        EXPECT_EQ(scene->cards[i].position.x, expectedX(newEdge, scene->cards[i].phase)) << i;
    }
    // A phase of exactly 1 has not wrapped, so this card stands at the far end of the new path, 2
    // × newEdge.
    EXPECT_EQ(scene->cards[15].position.x, expectedX(newEdge, 1.0f));
}

TEST_F(SceneTest, AfterThirtyDaysCardsStillWrapEvery32SecondsAndMoveEveryMillisecond) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    // At 2592000 s a float can only step by 0.25 s, so the time has to stay in double until the
    // phase has been reduced.
    const double thirtyDays = 30.0 * 24.0 * 3600.0;
    rig.renderer.now = thirtyDays;
    scene->advance();  // the long pause: every card wraps once

    std::vector<std::vector<double>> wraps(kCardCount);
    std::vector<float> lastPhase(kCardCount);
    for (std::size_t i = 0; i < kCardCount; ++i) lastPhase[i] = scene->cards[i].phase;
    for (int frame = 1; frame <= 7000; ++frame) {  // 70 s in 10 ms frames
        rig.renderer.now = thirtyDays + frame * 0.01;
        scene->advance();
        for (std::size_t i = 0; i < kCardCount; ++i) {
            const float phase = scene->cards[i].phase;
            // Phase otherwise only grows, so a drop means that the card has wrapped since the last
            // frame.
            if (phase < lastPhase[i]) {
                wraps[i].push_back(rig.renderer.now);
            } else {
                // A 10 ms frame moves a card by 0.0003125 of its path; the tolerance covers the
                // rounding of the float phase.
                ASSERT_NEAR(phase - lastPhase[i], 0.01 / 32.0, 2e-7) << "card " << i;
            }
            lastPhase[i] = phase;
        }
    }
    for (std::size_t i = 0; i < kCardCount; ++i) {
        // 70 s is more than two crossings of 32 s, so there is at least one interval to measure.
        ASSERT_GE(wraps[i].size(), 2u) << i;
        for (std::size_t w = 1; w < wraps[i].size(); ++w) {
            const double interval = wraps[i][w] - wraps[i][w - 1];
            EXPECT_GE(interval, 32.0 - 1e-6) << "card " << i;
            // A wrap is seen at the first frame past the end, so rounding can delay it by one
            // frame of 10 ms.
            EXPECT_LE(interval, 32.01 + 1e-6) << "card " << i;
        }
    }
}

// The background turns 8 degrees per second, a full turn in 45 s, which makes 0.008 degrees per
// millisecond.
TEST(BackgroundTurn, StillTurnsSmoothlyAfterThirtyDays) {
    const double thirtyDays = 30.0 * 24.0 * 3600.0;
    float previous = backgroundTurnDegrees(thirtyDays);
    for (int ms = 1; ms <= 2000; ++ms) {
        const float turn = backgroundTurnDegrees(thirtyDays + ms * 0.001);
        ASSERT_GE(turn, 0.0f);
        // 360 itself is allowed, since a value just below it can round up to 360 as a float.
        ASSERT_LE(turn, 360.0f);
        double step = static_cast<double>(turn) - static_cast<double>(previous);
        // Passing the full turn makes the raw step about −359.992; adding 360 restores 0.008.
        if (step < 0.0) step += 360.0;
        ASSERT_NEAR(step, 0.008, 1e-4) << "at millisecond " << ms;
        previous = turn;
    }
    EXPECT_NEAR(backgroundTurnDegrees(11.25), 90.0f, 1e-5);
    // One whole turn later the angle is the same, 11.25 × 8 = 90.
    EXPECT_NEAR(backgroundTurnDegrees(45.0 + 11.25), 90.0f, 1e-5);
}
