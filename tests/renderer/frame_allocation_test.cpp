#include <gtest/gtest.h>

#include "renderer/mirror_transition.h"
#include "tests/renderer/renderer_fixture.h"
#include "tests/support/allocation_counter.h"

namespace {

class FrameAllocationTest : public RendererTest {};

// Frames with and without mirrors, through running and ending transitions and on every
// table entry, take nothing from the heap once the first frames have been drawn.
TEST_F(FrameAllocationTest, FramesAfterTheFirstAllocateNothing) {
    setUpRenderer();
    for (bool mirrors : {true, false}) {
        advanceFakeClock(0.016);
        renderer.renderFrame(mirrors);
    }

    const std::size_t before = allocationCount();
    bool sawTransition = false;
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 150 == 0) {
            forceTableEntry((frame / 150 * 3) % kMirrorConfigCount);
            probe().animatedRequestsInAdvance = 1;
        }
        advanceFakeClock(0.016);
        renderer.renderFrame(frame % 97 != 0);
        sawTransition = sawTransition || mirrorTransition.active;
    }
    EXPECT_EQ(allocationCount(), before);
    EXPECT_TRUE(sawTransition);
}

}  // namespace
