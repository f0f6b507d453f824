#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"
#include "renderer/clock_state.h"
#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test_context.h"

namespace {

std::int64_t& fakeCounter = fakeClockCount;

}  // namespace

TEST(SceneAllocation, FramesAllocateNothing) {
    scripted_random::Scope random;  // one fixed run of draws, whatever the time of day
    GlTestContext context;
    ASSERT_TRUE(context.create(64, 64));
    installFakeClock(1000);
    clockState = ClockState{};
    mirrorTransition = MirrorTransition{};
    Renderer renderer(createScene);
    renderer.setUp(64, 64);
    auto* scene = static_cast<CerealScene*>(renderer.scene.get());

    // Long enough for every card to wrap twice, through segment starts, a mirror transition,
    // a frame without mirrors and a pause longer than a crossing.
    auto runFrames = [&renderer]() {
        const std::int64_t start = fakeCounter;
        for (int frame = 1; frame <= 300; ++frame) {
            fakeCounter = start + frame * 250;
            if (frame == 100) renderer.requestMirrorChange(true);
            renderer.renderFrame(frame % 50 != 0);
        }
        fakeCounter += 100000;
        renderer.renderFrame(true);
        glFinish();
    };
    // llvmpipe compiles a shader variant, with LLVM's own C++ heap, the first time it meets a
    // state combination; one round of the same frames lets it meet them all.
    fakeCounter = 16;
    runFrames();
    const std::size_t afterWarmUp = allocationCount();
    runFrames();

    EXPECT_EQ(allocationCount(), afterWarmUp);
    EXPECT_GT(renderer.now, 300.0);
    EXPECT_GT(scene->cards[0].birth, 300.0) << "the counted frames respawned the cards";

    renderer.tearDown();
    removeFakeClock();
}
