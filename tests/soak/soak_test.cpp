// Thirty days of uptime in one run: the real renderer and scene on a clock the test owns,
// stepped 10 to 50 ms at a time without sleeping. Every step runs the frame's logic (clock
// tick, the scene's advance, the choice of the frame's configuration); a real frame is drawn
// every simulated hour and for a few seconds at the start, after one day, seven days and
// thirty days, and the last mirror change of the run is followed frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/clock.h"
#include "platform/random.h"
#include "renderer/clock_state.h"
#include "renderer/easing.h"
#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/scripted_random.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#endif

namespace {

// 100 ns counts, the rate of the Windows performance counter on current systems.
constexpr std::int64_t kCountsPerSecond = 10'000'000;
constexpr std::int64_t kCountsPerMillisecond = kCountsPerSecond / 1000;
constexpr std::int64_t kCountsPerHour = 3600 * kCountsPerSecond;
constexpr int kDays = 30;
constexpr int kHours = 24 * kDays;
constexpr int kSide = 96;
constexpr int kStepsPerCheck = 32;

std::int64_t& counter = fakeClockCount;

// The test's own generator for the step lengths, so that every run simulates the same thirty
// days; the scene's draws while the renderer seeds itself from the time of day are scripted.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 10 ms to 50 ms, in counts, rarely a whole number of milliseconds.
    std::int64_t step() {
        return 10 * kCountsPerMillisecond +
               static_cast<std::int64_t>(next() % (40 * kCountsPerMillisecond + 1));
    }
};

std::size_t heapInUse() {
#if defined(__GLIBC__) && !defined(SOAK_UNDER_ASAN) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

bool finite(double v) {
    return std::isfinite(v);
}

// The first fault of each kind is kept in words; the rest are only counted, so that a broken
// run reports itself without drowning the log.
struct Faults {
    int count = 0;
    char first[512] = {};

    void note(const char* what, double at, double value) {
        if (count++ == 0) std::snprintf(first, sizeof first, "%s at %.3f s: %.9g", what, at, value);
    }
};

class SoakRun {
public:
    explicit SoakRun(Renderer& renderer_)
        : renderer(renderer_), scene(*static_cast<CerealScene*>(renderer_.scene.get())) {
        for (std::size_t i = 0; i < kCardCount; ++i) births[i] = scene.cards[i].birth;
        lastTransitionStart = mirrorTransition.startTime;
    }

    // One frame's logic without drawing: the renderer's own, as renderFrame runs it.
    void stepLogic() {
        const std::size_t allocationsBefore = allocationCount();
        edgeBeforeStep = renderer.currentConfig->edgeLength;
        counter += steps.step();
        renderer.advanceFrame();
        logicAllocations += allocationCount() - allocationsBefore;
        afterStep(++stepsSinceCheck >= kStepsPerCheck);
    }

    // One real frame, finished so that llvmpipe has rasterised it.
    void stepFrame() {
        const std::size_t allocationsBefore = allocationCount();
        edgeBeforeStep = renderer.currentConfig->edgeLength;
        counter += steps.step();
        renderer.renderFrame(true);
        glFinish();
        ++framesDrawn;
        const std::size_t allocated = allocationCount() - allocationsBefore;
        if (warmedUp && allocated != 0) {
            allocationFaults.note("frame allocated", renderer.now, static_cast<double>(allocated));
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) glFaults.note("glGetError", renderer.now, error);
        afterStep(true);
    }

    void frames(double seconds) {
        const double until = renderer.now + seconds;
        while (renderer.now < until) stepFrame();
    }

    // Logic steps until the clock reaches the end of hour h, then one real frame.
    void hour(int h) {
        const std::int64_t end =
            clockState.origin + static_cast<std::int64_t>(h + 1) * kCountsPerHour;
        while (counter + 50 * kCountsPerMillisecond < end) stepLogic();
        stepFrame();
        const int wraps = wrapsThisHour;
        if (wraps < 1784 || wraps > 1816)
            tickFaults.note("card wraps in an hour", renderer.now, wraps);
        if (segmentStartsThisHour < 100)
            tickFaults.note("segment starts in an hour", renderer.now, segmentStartsThisHour);
        minWraps = std::min(minWraps, wraps);
        maxWraps = std::max(maxWraps, wraps);
        wrapsThisHour = 0;
        segmentStartsThisHour = 0;
    }

    Renderer& renderer;
    CerealScene& scene;
    SplitMix steps{0x30da75u};
    double previousNow = 0.0;
    double births[kCardCount] = {};
    double lastTransitionStart = 0.0;
    float edgeBeforeStep = 0.0f;
    int stepsSinceCheck = 0;
    int previousSegmentStep = 0;
    int wrapsThisHour = 0;
    int segmentStartsThisHour = 0;
    int minWraps = 1 << 30;
    int maxWraps = 0;
    long mirrorChanges = 0;
    long framesDrawn = 0;
    std::size_t logicAllocations = 0;
    bool warmedUp = false;
    Faults allocationFaults, rangeFaults, numberFaults, clockFaults, backgroundFaults, tickFaults,
        glFaults;

private:
    // The cheap checks run every step; the cards and the scene are looked over about once a
    // second of clock, well within a crossing, so that no wrap goes uncounted.
    void afterStep(bool fullCheck) {
        const double now = renderer.now;
        const double step = now - previousNow;
        if (!(step >= 0.0095 && step <= 0.0505)) clockFaults.note("clock step", now, step);
        if (scene.segmentStep < previousSegmentStep) ++segmentStartsThisHour;
        previousSegmentStep = scene.segmentStep;
        // A card that jumps back or ahead after a wrap shows for only a few steps.
        bool crossingsInRange = true;
        for (std::size_t i = 0; i < kCardCount; ++i) {
            const Card& card = scene.cards[i];
            const double age = now - card.birth;
            crossingsInRange &=
                card.phase >= 0.0f && card.phase <= 1.0f && age >= 0.0 && age <= kCrossingSeconds;
        }
        if (!crossingsInRange) fullCheck = true;
        if (mirrorTransition.startTime != lastTransitionStart) {
            ++mirrorChanges;
            lastTransitionStart = mirrorTransition.startTime;
        }
        if (fullCheck) {
            checkClock(now);
            checkCards(now);
            checkScene(now);
            stepsSinceCheck = 0;
        }
        previousNow = now;
    }

    void checkClock(double now) {
        // Whole milliseconds, however long the run: the tick's count times the float 0.001.
        const double milliseconds = now / static_cast<double>(kSecondsPerMillisecond);
        if (!finite(now) || std::fabs(milliseconds - std::round(milliseconds)) > 1e-6) {
            clockFaults.note("now off whole milliseconds", now, milliseconds);
        }
        const double step = now - previousNow;
        // The background turns 8 degrees a second in every step, even after weeks.
        double turned = static_cast<double>(backgroundTurnDegrees(now)) -
                        static_cast<double>(backgroundTurnDegrees(previousNow));
        if (turned < 0.0) turned += 360.0;
        if (std::fabs(turned - step * 8.0) > 1e-3)
            backgroundFaults.note("background turn", now, turned);
    }

    void checkCards(double now) {
        const float e = renderer.currentConfig->edgeLength;
        // A wrap that changed the wedge leaves the cards advanced before it on the old edge.
        const float eHigh = std::max(e, edgeBeforeStep);
        for (std::size_t i = 0; i < kCardCount; ++i) {
            const Card& card = scene.cards[i];
            if (card.birth != births[i]) {
                ++wrapsThisHour;
                births[i] = card.birth;
            }
            const bool numbersFinite = finite(card.position.x) && finite(card.position.y) &&
                                       finite(card.position.z) && finite(card.phase) &&
                                       finite(card.birth) && finite(card.scale) &&
                                       finite(card.spinRate) && finite(card.angle) &&
                                       finite(card.texLeft) && finite(card.texTop);
            if (!numbersFinite)
                numberFaults.note("card value not finite", now, static_cast<double>(i));
            if (!(card.phase >= 0.0f && card.phase <= 1.0f))
                rangeFaults.note("phase", now, card.phase);
            if (!(card.position.y >= -2.4f && card.position.y <= 0.0f)) {
                rangeFaults.note("position.y", now, card.position.y);
            }
            if (!(card.position.z >= 0.0f && card.position.z <= 2.0f)) {
                rangeFaults.note("position.z", now, card.position.z);
            }
            if (!(card.scale >= 0.25f)) rangeFaults.note("scale", now, card.scale);
            if (card.kind < 0 || card.kind > 15) rangeFaults.note("kind", now, card.kind);
            if (!(card.position.x >= -eHigh - 1e-5f && card.position.x <= 2.0f * eHigh + 1e-5f)) {
                rangeFaults.note("position.x", now, card.position.x);
            }
            // A card is never behind its own birth, nor born more than a crossing ago.
            if (!(now - card.birth >= 0.0 && now - card.birth <= kCrossingSeconds)) {
                rangeFaults.note("age of crossing", now, now - card.birth);
            }
        }
    }

    void checkScene(double now) {
        if (!(finite(scene.sizeLevel) && finite(scene.spin) && finite(scene.sizeDelta) &&
              finite(scene.spinDelta))) {
            numberFaults.note("scene value not finite", now, scene.sizeLevel);
        }
        if (!(scene.sizeLevel >= 0.5f && scene.sizeLevel <= 1.5f)) {
            rangeFaults.note("sizeLevel", now, scene.sizeLevel);
        }
        if (!(scene.spin >= 0.0f && scene.spin <= 720.0f))
            rangeFaults.note("spin", now, scene.spin);
        if (scene.segmentLength < 1 || scene.segmentLength > 16 || scene.segmentStep < 0 ||
            scene.segmentStep > scene.segmentLength) {
            rangeFaults.note("segment step", now, scene.segmentStep);
        }
        if (scene.kind < 0 || scene.kind > 15) rangeFaults.note("scene kind", now, scene.kind);

        // The 22-wedge entry's single-precision angle needs 23 passes' worth of wedges.
        if (mirrorTransition.active &&
            !(finite(transitionalConfig.wedgeAngle) && finite(transitionalConfig.edgeLength) &&
              transitionalConfig.wedgeCount >= 10 && transitionalConfig.wedgeCount <= 23)) {
            numberFaults.note("transitional wedge", now, transitionalConfig.wedgeAngle);
        }
    }
};

// Distinct colours in the last frame: the background and the cards, not one flat fill.
std::size_t distinctColours(const GlTestContext& context) {
    const std::vector<unsigned char> pixels = context.readPixels();
    std::vector<std::uint32_t> seen;
    seen.reserve(64);
    for (std::size_t i = 0; i + 3 < pixels.size() && seen.size() < 64; i += 4 * 7) {
        const std::uint32_t rgb =
            (std::uint32_t{pixels[i]} << 16) | (std::uint32_t{pixels[i + 1]} << 8) | pixels[i + 2];
        bool known = false;
        for (std::uint32_t c : seen) known = known || c == rgb;
        if (!known) seen.push_back(rgb);
    }
    return seen.size();
}

void expectNoFaults(const char* what, const Faults& faults) {
    EXPECT_EQ(faults.count, 0) << what << ": " << faults.first;
}

}  // namespace

TEST(Soak, ThirtyDaysOfClockStayInRangeWithoutDriftOrGrowth) {
    GlTestContext context;
    ASSERT_TRUE(context.create(kSide, kSide));
    installFakeClock(kCountsPerSecond);
    clockState = ClockState{};
    mirrorTransition = MirrorTransition{};
    counter = 977 * kCountsPerSecond;  // the counter does not start at zero on a real system

    Renderer renderer(createScene);
    {
        scripted_random::Scope setUpDraws({}, scripted_random::After::pseudoRandomRun, 0x5eedu);
        renderer.setUp(kSide, kSide);
    }
    platform::seedRandom(20240611u);
    ASSERT_NE(renderer.scene, nullptr);
    ASSERT_NE(static_cast<CerealScene*>(renderer.scene.get())->cards, nullptr);

    SoakRun run(renderer);
    // The first seconds warm llvmpipe's shader variants and the heap up.
    run.frames(4.0);
    EXPECT_GT(distinctColours(context), 4u);
    const std::size_t allocationsAfterWarmUp = allocationCount();
    run.warmedUp = true;
    std::size_t heapAfterDay1 = 0;

    for (int h = 0; h < kHours; ++h) {
        run.hour(h);
        if (h == 23 || h == 24 * 7 - 1) run.frames(3.0);
        if (h == 23) heapAfterDay1 = heapInUse();
    }
    run.frames(3.0);
    // Read back only at the end: the read-back buffer is the test's, not the frame's.
    const std::size_t coloursOnDay30 = distinctColours(context);
    const std::size_t allocationsAtDay30 = allocationCount();

    // Follow the run's next mirror change that really turns the wedge, in real frames.
    const double searchEnd = renderer.now + 6 * 3600.0;
    while (renderer.now < searchEnd &&
           !(mirrorTransition.active && mirrorTransition.startTime == renderer.now &&
             mirrorTransition.startAngle != mirrorTransition.targetAngle)) {
        run.stepLogic();
    }
    ASSERT_TRUE(mirrorTransition.active) << "no mirror change in six hours after thirty days";
    const MirrorTransition begun = mirrorTransition;
    const double from = begun.startAngle;
    const double to = begun.targetAngle;
    double lastAngle = from;
    double endedAfter = -1.0;
    int easedFrames = 0;
    while (endedAfter < 0.0) {
        run.stepFrame();
        ASSERT_EQ(mirrorTransition.startTime, begun.startTime) << "a second change cut in";
        const double elapsed = renderer.now - begun.startTime;
        const double d = std::min(elapsed / 2.0, 1.0);
        const double angle = transitionalConfig.wedgeAngle;
        EXPECT_NEAR(angle, from + easeSmoothstep(d) * (to - from), 1e-4) << elapsed;
        EXPECT_GE((angle - lastAngle) * (to - from), 0.0) << "the angle eases one way";
        lastAngle = angle;
        ++easedFrames;
        if (!mirrorTransition.active) endedAfter = elapsed;
    }
    EXPECT_GE(endedAfter, 2.0);
    EXPECT_LT(endedAfter, 2.051);
    EXPECT_EQ(lastAngle, to);
    EXPECT_GT(easedFrames, 38);
    EXPECT_EQ(renderer.chooseFrameConfig(), renderer.currentConfig);

    EXPECT_GT(renderer.now, kDays * 86400.0);
    expectNoFaults("ranges", run.rangeFaults);
    expectNoFaults("numbers", run.numberFaults);
    expectNoFaults("clock", run.clockFaults);
    expectNoFaults("background", run.backgroundFaults);
    expectNoFaults("segment ticks", run.tickFaults);
    expectNoFaults("OpenGL errors", run.glFaults);
    // About one segment start in ten turns the wedge: some 450 changes a day.
    EXPECT_GT(run.mirrorChanges, 250L * kDays);
    EXPECT_LT(run.mirrorChanges, 700L * kDays);

    EXPECT_EQ(run.logicAllocations, 0u);
    EXPECT_GT(coloursOnDay30, 4u) << "the thirtieth day still draws cards over the background";
    EXPECT_EQ(allocationsAtDay30, allocationsAfterWarmUp + 2) << "only the read-back allocated";
    expectNoFaults("allocations", run.allocationFaults);
#if defined(__GLIBC__) && !defined(SOAK_UNDER_ASAN)
    // Mesa keeps pools of its own that move a little; growth is what matters.
    const std::size_t heapAtEnd = heapInUse();
    EXPECT_LE(heapAtEnd, heapAfterDay1 + 64 * 1024) << heapAfterDay1 << " -> " << heapAtEnd;
#endif
    std::printf(
        "soak: %.0f s of clock, %ld frames drawn, %d..%d card wraps an hour, "
        "%ld mirror changes, heap %zu -> %zu bytes\n",
        renderer.now, run.framesDrawn, run.minWraps, run.maxWraps, run.mirrorChanges, heapAfterDay1,
        heapInUse());

    renderer.tearDown();
    removeFakeClock();
}
