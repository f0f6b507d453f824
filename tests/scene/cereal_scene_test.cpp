/*
 * Drives the cereal scene with scripted rand() values and a renderer clock set by hand, so that
 * its random choices can be checked against exact numbers. The constructor draws the overall size,
 * spin and uniformity, and start() then creates the cards. After that, advance() moves the cards
 * by the clock, and a card wrapping past the end of its crossing ticks the current segment. A
 * segment start makes a fixed sequence of draws and later ticks step towards its targets, so the
 * order of scripted values matters as much as the values. Tests that need one particular tick call
 * segmentTick() directly instead of waiting for a wrap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "tests/scene/scene_test_support.h"

namespace {

// r as the generator forms it from a rand() value.
double rOf(int value) {
    // Repeating the generator's single-precision factor lets the exact comparisons below hold. For
    // example, 16383 gives just under 0.5 and 16384 just over.
    return static_cast<double>(value) * static_cast<double>(3.0518509e-05f);
}

// The draws of one segment start whose mirror roll stays away.
std::vector<int> segmentStart(int length, int kind, std::vector<int> sizeAndSpinRolls) {
    // The order is length, uniformity, kind, mirror roll. Length is one more than its bucket, so a
    // length of 4 needs bucket 3. kRandBelowHalf makes the segment uniform, and kRandTop is far
    // above the mirror threshold of 0.1.
    std::vector<int> values = {randForBucket(length - 1, 16), kRandBelowHalf,
                               randForBucket(kind, 16), kRandTop};
    // Size comes before spin. Each takes one roll, plus a second value if that roll is below one
    // half, so this list holds two to four numbers.
    values.insert(values.end(), sizeAndSpinRolls.begin(), sizeAndSpinRolls.end());
    return values;
}

}  // namespace

TEST_F(SceneTest, ConstructionDrawsSizeThenSpinThenUniform) {
    struct Case {
        int uniformRoll;
        bool uniform;
    };
    // These neighbouring values straddle one half: 16383 makes the cards uniform and 16384 does
    // not.
    for (const Case& c : {Case{16383, true}, Case{16384, false}}) {
        scripted_random::Scope random({8000, 20000, c.uniformRoll});
        auto scene = makeScene();
        EXPECT_EQ(random.used(), 3u);
        // Compared exactly, because both sides compute in double and narrow to float once. 8000
        // gives a size level of about 0.744, and 20000 a spin of about 439.5.
        EXPECT_EQ(scene->sizeLevel, static_cast<float>(rOf(8000) + 0.5));
        EXPECT_EQ(scene->spin, static_cast<float>(rOf(20000) * 720.0));
        EXPECT_EQ(scene->uniform, c.uniform);

        EXPECT_EQ(currentScene, scene.get());
        EXPECT_EQ(scene->renderer, &rig.renderer);
        // Construction leaves cards and atlas null; start() has to run before either is used.
        EXPECT_EQ(scene->cards, nullptr);
        EXPECT_EQ(scene->atlas, nullptr);
        EXPECT_EQ(scene->segmentStep, 0);
        EXPECT_EQ(scene->segmentLength, 0);
        EXPECT_EQ(scene->kind, 0);
        EXPECT_EQ(scene->kindCount, 16);
        EXPECT_FALSE(scene->randomKinds);
        EXPECT_EQ(scene->clearColour.x, 248.0f / 255.0f);
        EXPECT_EQ(scene->clearColour.y, 222.0f / 255.0f);
        EXPECT_EQ(scene->clearColour.z, 217.0f / 255.0f);
        EXPECT_TRUE(scene->clipsToWedge());
        EXPECT_TRUE(scene->drawsMirrorCopy());
    }
}

TEST_F(SceneTest, StartSpawnsSixteenCardsOfOneKindAlongTheCrossing) {
    struct Case {
        int uniformRoll;
        std::size_t drawsPerCard;  // spin, size, height, depth; uniform cards only the last two
    };
    for (const Case& c : {Case{kRandTop, 4}, Case{kRandBelowHalf, 2}}) {
        // The fourth value is start()'s own draw for the kind; the top value picks the last of
        // sixteen, 15. The cards' draws come after the script has run out.
        scripted_random::Scope random({8000, 20000, c.uniformRoll, kRandTop});
        auto scene = makeScene();
        scene->start();
        // 4 + 16 × 4 = 68 draws when cards choose their own spin and size, 4 + 16 × 2 = 36 when
        // they share the scene's.
        EXPECT_EQ(random.used(), 4u + kCardCount * c.drawsPerCard);
        ASSERT_NE(scene->cards, nullptr);
        ASSERT_NE(scene->atlas, nullptr);
        EXPECT_EQ(scene->kind, 15);

        // Phases are i / 15, so the first and last card sit exactly on the two ends of the
        // crossing.
        EXPECT_EQ(scene->cards[0].phase, 0.0f);
        EXPECT_EQ(scene->cards[1].phase, 0.06666667f);
        EXPECT_EQ(scene->cards[14].phase, 0.9333334f);
        EXPECT_EQ(scene->cards[15].phase, 1.0f);
        for (std::size_t i = 0; i < kCardCount; ++i) {
            const Card& card = scene->cards[i];
            if (i > 0) {
                EXPECT_GT(card.phase, scene->cards[i - 1].phase);
            }
            // A crossing lasts 32 seconds. Births before time 0 make the cards look as if they had
            // long been travelling: card 15, at phase 1, was born at −32.
            EXPECT_EQ(card.birth, -static_cast<double>(card.phase) * 32.0) << i;
            // randomKinds is still off: uniform or not, every card shows the start's kind.
            EXPECT_EQ(card.kind, 15) << i;
            EXPECT_EQ(card.texLeft, 0.875f);
            EXPECT_EQ(card.texTop, 0.375f);
            if (scene->uniform) {
                EXPECT_EQ(card.spinRate, scene->spin);
                EXPECT_EQ(card.scale, scene->sizeLevel + 0.25f);
            }
        }

        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[0], 248.0f / 255.0f);
        EXPECT_FLOAT_EQ(clear[1], 222.0f / 255.0f);
        EXPECT_FLOAT_EQ(clear[2], 217.0f / 255.0f);
        EXPECT_FLOAT_EQ(clear[3], 1.0f);
    }
}

TEST_F(SceneTest, CardFifteenWrapsInTheFirstFrameAfterZeroAndStartsTheFirstSegment) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    const double edge = static_cast<double>(rig.renderer.currentConfig->edgeLength);

    const std::size_t drawsAtStart = random.used();
    // A card wraps when its phase exceeds 1, not when it equals 1, so this frame must neither draw
    // nor start a segment. It does switch randomKinds on for later respawns.
    scene->advance();  // a first frame still at 0: card 15 sits at exactly 1 and waits
    EXPECT_TRUE(scene->randomKinds);
    EXPECT_EQ(random.used(), drawsAtStart);
    EXPECT_EQ(scene->segmentLength, 0);
    EXPECT_EQ(scene->cards[15].phase, 1.0f);
    EXPECT_EQ(scene->cards[15].position.x, static_cast<float>(edge * 3.0 - edge));

    // One millisecond takes card 15 to 32.001 / 32, just past the end. Its birth moves on by a
    // whole crossing, from −32 to 0, which keeps the 0.001 s overshoot as its new phase.
    rig.renderer.now = 0.001;
    scene->advance();
    EXPECT_GE(scene->segmentLength, 1);
    EXPECT_LE(scene->segmentLength, 16);
    // Segment length was still 0, so this first tick starts a segment instead of stepping through
    // one.
    EXPECT_EQ(scene->segmentStep, 0);
    EXPECT_NEAR(scene->cards[15].phase, 0.001 / 32.0, 1e-9);
    EXPECT_NEAR(scene->cards[15].birth, 0.0, 1e-6);
    EXPECT_EQ(scene->cards[0].phase, scene->cards[15].phase);
    for (std::size_t i = 1; i < 15; ++i) {
        EXPECT_GT(scene->cards[i].phase, scene->cards[i - 1].phase) << i;
    }

    // From then on cards 0 and 15 travel together and tick twice in one frame.
    rig.renderer.now = 31.999;
    scene->advance();  // cards 1 … 14 have wrapped once by now
    // Forces a long segment with plenty of steps left. With a random length, one of the next two
    // ticks could start a new segment and reset the step to 0.
    scene->segmentLength = 16;
    scene->segmentStep = 0;
    // Cards 0 and 15, both born at 0, pass 32 seconds together. Card 1 wrapped near 29.87 and is
    // now at about 0.067.
    rig.renderer.now = 32.002;
    scene->advance();
    EXPECT_EQ(scene->segmentStep, 2);
    EXPECT_LT(scene->cards[0].phase, 0.001f);
    EXPECT_LT(scene->cards[15].phase, 0.001f);
    EXPECT_GT(scene->cards[1].phase, 0.06f);
}

TEST_F(SceneTest, SegmentOfLengthOneReachesItsTargetsOnItsSecondTick) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    scene->sizeLevel = 0.75f;
    scene->spin = 100.0f;
    // Both chances are taken and both second values are 16384, so the segment start uses 4 + 2 + 2
    // = 8 draws.
    random.then(segmentStart(1, 5, {kRandBelowHalf, 16384, kRandBelowHalf, 16384}));
    const std::size_t before = random.used();
    const MirrorConfig* config = rig.renderer.currentConfig;

    // The starting tick picks the targets but leaves size and spin where they were.
    scene->segmentTick();
    EXPECT_EQ(random.used(), before + 8);
    EXPECT_TRUE(random.scriptUsedUp());
    EXPECT_EQ(scene->segmentLength, 1);
    EXPECT_EQ(scene->segmentStep, 0);
    EXPECT_TRUE(scene->uniform);
    EXPECT_EQ(scene->kind, 5);
    EXPECT_EQ(scene->sizeLevel, 0.75f);
    EXPECT_EQ(scene->spin, 100.0f);
    EXPECT_EQ(rig.renderer.currentConfig, config);
    EXPECT_FALSE(mirrorTransition.active);

    // With a length of 1, a single step covers the whole distance: 0.75 to about 1.25, and 100 to
    // about 540.
    scene->segmentTick();
    EXPECT_EQ(random.used(), before + 8);
    EXPECT_EQ(scene->segmentStep, 1);
    // A small level heads for [1, 1.5) and a small spin for [360, 720).
    EXPECT_NEAR(scene->sizeLevel, (rOf(16384) + 1.0) * 0.5 + 0.5, 1e-6);
    EXPECT_NEAR(scene->spin, (rOf(16384) + 1.0) * 360.0, 1e-4);

    scene->segmentTick();
    EXPECT_EQ(scene->segmentStep, 0);
    // The script has run out, so the new segment's rolls are not fixed here. Six is the minimum:
    // four opening draws and one roll each for size and spin.
    EXPECT_GE(random.used(), before + 8 + 6);
}

TEST_F(SceneTest, ChanceNotTakenKeepsTheValueForTheWholeSegment) {
    struct Case {
        bool sizeChanges;
        bool spinChanges;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        scripted_random::Scope random;
        auto scene = makeScene();
        scene->start();
        scene->sizeLevel = 1.2f;
        scene->spin = 500.0f;
        // A chance taken draws its roll and r′ = 0; one not taken draws only its roll.
        std::vector<int> rolls =
            c.sizeChanges ? std::vector<int>{kRandBelowHalf, 0} : std::vector<int>{16384};
        const std::vector<int> spinRolls =
            c.spinChanges ? std::vector<int>{kRandBelowHalf, 0} : std::vector<int>{kRandTop};
        rolls.insert(rolls.end(), spinRolls.begin(), spinRolls.end());
        random.then(segmentStart(4, 0, rolls));

        // Tick 0 starts the segment and ticks 1 to 4 carry it out, so a segment of length n takes
        // n + 1 ticks.
        for (int tick = 0; tick <= 4; ++tick) {
            scene->segmentTick();
            EXPECT_EQ(scene->segmentStep, tick);
            if (!c.sizeChanges) {
                EXPECT_EQ(scene->sizeLevel, 1.2f);
            }
            if (!c.spinChanges) {
                EXPECT_EQ(scene->spin, 500.0f);
            }
        }
        EXPECT_TRUE(random.scriptUsedUp());
        // A large level ends at 0.5 and a large spin at 0; a value not drawn for stays put.
        EXPECT_NEAR(scene->sizeLevel, c.sizeChanges ? 0.5 : 1.2, 1e-6);
        EXPECT_NEAR(scene->spin, c.spinChanges ? 0.0 : 500.0, 1e-4);
        // A change is spread evenly over the four steps: (0.5 − 1.2) / 4 = −0.175 for size and
        // −500 / 4 = −125 for spin. A chance not taken must leave a delta of exactly 0, or the
        // value would drift.
        EXPECT_EQ(scene->sizeDelta == 0.0f, !c.sizeChanges);
        EXPECT_EQ(scene->spinDelta == 0.0f, !c.spinChanges);
    }
}

TEST_F(SceneTest, LevelOfOneCountsAsLargeAndSpinOf360AsSmall) {
    struct Case {
        float sizeLevel;
        float spin;
        double sizeTarget;  // with r′ in the middle of [0, 1)
        double spinTarget;
    };
    const double half = rOf(16384);
    // Each pair sits on or next to a threshold. Level 1.0 goes down to about 0.75 while 0.999 goes
    // up to about 1.25; spin 360 goes up to about 540 while 360.5 goes down to about 180.
    for (const Case& c : {Case{1.0f, 360.0f, (half + 1.0) * 0.5, (half + 1.0) * 360.0},
                          Case{0.999f, 360.5f, (half + 1.0) * 0.5 + 0.5, half * 360.0}}) {
        scripted_random::Scope random;
        auto scene = makeScene();
        scene->start();
        scene->sizeLevel = c.sizeLevel;
        scene->spin = c.spin;
        random.then(segmentStart(1, 0, {kRandBelowHalf, 16384, kRandBelowHalf, 16384}));
        scene->segmentTick();
        scene->segmentTick();
        EXPECT_NEAR(scene->sizeLevel, c.sizeTarget, 1e-6) << c.sizeLevel;
        EXPECT_NEAR(scene->spin, c.spinTarget, 1e-4) << c.spin;
    }
}

TEST_F(SceneTest, MirrorChangeComesOnlyFromALowRollAtASegmentStart) {
    struct Case {
        int roll;
        bool changes;
    };
    // 0.1 is the single-precision 0.1: rand() 3276 gives r just below it, 3277 just above.
    for (const Case& c : {Case{3276, true}, Case{3277, false}}) {
        scripted_random::Scope random;
        auto scene = makeScene();
        scene->start();
        // The transition is a global, so it is cleared here to keep an earlier case from leaving
        // it active.
        mirrorTransition = MirrorTransition{};
        rig.renderer.now = 12.5;
        rig.renderer.currentConfig = &rig.renderer.configs[0];
        // Bucket 1 gives a length of 2, which leaves two ticks inside the segment for the check at
        // the end.
        std::vector<int> values = {randForBucket(1, 16), kRandTop, 0, c.roll};
        if (c.changes) values.push_back(kRandTop);  // the renderer's own draw: entry 6
        values.insert(values.end(), {kRandTop, kRandTop});
        random.then(values);
        const std::size_t before = random.used();

        scene->segmentTick();
        EXPECT_TRUE(random.scriptUsedUp());
        // Six draws without a mirror change, seven with one, since the renderer's pick falls
        // between the mirror roll and the size and spin rolls.
        EXPECT_EQ(random.used(), before + values.size());
        EXPECT_EQ(mirrorTransition.active, c.changes);
        EXPECT_EQ(rig.renderer.currentConfig, &rig.renderer.configs[c.changes ? 6 : 0]);
        if (c.changes) {
            EXPECT_EQ(mirrorTransition.startTime, 12.5);
        }

        // The ticks inside the segment draw nothing and change no mirrors.
        mirrorTransition = MirrorTransition{};
        scene->segmentTick();
        scene->segmentTick();
        EXPECT_EQ(random.used(), before + values.size());
        EXPECT_FALSE(mirrorTransition.active);
    }
}

TEST_F(SceneTest, LargestRandomValueStaysInsideEveryRange) {
    scripted_random::Scope random;
    auto scene = makeScene();
    scene->start();
    // Eleven values cover both steps: six for a segment start in which no chance is taken, five
    // for the respawn of a card that picks its own kind, spin, size, height and depth.
    random.then(std::vector<int>(11, kRandTop));
    scene->segmentTick();
    EXPECT_EQ(scene->segmentLength, 16);
    EXPECT_EQ(scene->kind, 15);
    EXPECT_FALSE(scene->uniform);
    EXPECT_FALSE(mirrorTransition.active);
    EXPECT_EQ(scene->sizeDelta, 0.0f);
    EXPECT_EQ(scene->spinDelta, 0.0f);

    // No frame has been advanced, so this is still off. Left off, the respawn would not draw a
    // kind and one scripted value would remain.
    scene->randomKinds = true;
    Card& card = scene->cards[3];
    card.respawn();
    EXPECT_TRUE(random.scriptUsedUp());
    EXPECT_EQ(card.kind, 15);
    // The integers stay below their bounds; the reals may round onto theirs in single precision.
    EXPECT_LE(card.spinRate, scene->spin * 2.0f);
    EXPECT_LE(card.scale, scene->sizeLevel + 0.25f);
    EXPECT_GE(card.position.y, -2.4f);
    EXPECT_LE(card.position.z, 2.0f);
}

TEST_F(SceneTest, EveryPictureOfASmallAtlasHasItsSegmentWithinAFew) {
    // Three pictures repeated over the sixteen cells, as the loader makes them of a folder of
    // three; from fixed seeds, each must be a segment's kind within five segments (a bag of
    // three, drawn twice at worst), whatever the cards' own draws.
    for (unsigned seed : {1u, 2u, 3u, 7u, 42u, 1234u, 99999u}) {
        SCOPED_TRACE(seed);
        // Uses the real generator, not a script, because the result has to hold for whatever the
        // cards draw between segment starts.
        platform::seedRandom(seed);
        auto scene = makeScene();
        scene->start();
        auto image = std::make_unique<TextureImage>();
        image->pixels = new unsigned char[16 * 8 * 4]();
        image->bits = 32;
        image->width = 16;
        image->height = 8;
        image->distinctCells = 3;
        scene->offerAtlas(std::move(image), true);
        rig.renderer.now = 0.0;
        scene->advance();
        EXPECT_EQ(scene->kindCount, 3);
        std::set<int> kinds;
        int segments = 0;
        int lastStep = scene->segmentStep;
        // The worst run of five takes the last two of one bag and then all three of the next. The
        // 3600 s limit just ends the loop if segments stop coming.
        for (double now = 0.05; segments < 5 && now < 3600.0; now += 0.05) {
            rig.renderer.now = now;
            scene->advance();
            // A return to step 0 from a later step marks a new segment. The very first segment
            // starts from step 0 and is not counted.
            if (scene->segmentStep == 0 && lastStep != 0) {
                ++segments;
                kinds.insert(scene->kind % 3);  // the cells repeat the three pictures
            }
            lastStep = scene->segmentStep;
            for (std::size_t i = 0; i < kCardCount; ++i) ASSERT_LT(scene->cards[i].kind, 16);
        }
        // Checked before the kinds, so that running out of time is reported as such and not as a
        // missing picture.
        ASSERT_EQ(segments, 5);
        EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));
    }
}
