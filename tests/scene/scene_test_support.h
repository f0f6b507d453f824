#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "renderer/mirror_transition.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/scripted_random.h"

// A rand() value whose r lands in the middle of bucket k of n, so trunc(r × n) = k.
inline int randForBucket(int k, int n) {
    return (2 * k + 1) * platform::kRandomMax / (2 * n);
}
constexpr int kRandBelowHalf = 0;  // r = 0: every "r < 0.5" chance is taken
constexpr int kRandTop = platform::kRandomMax;

// A renderer with its wedge table but no set-up, so a test owns time and the scene itself.
struct UnsetRenderer {
    Renderer renderer{createScene};

    UnsetRenderer() {
        for (int k = 0; k < kMirrorConfigCount; ++k) {
            Renderer::buildMirrorConfig(
                renderer.configs[k], static_cast<float>(360.0 / static_cast<double>(10 + 2 * k)));
        }
        renderer.currentConfig = &renderer.configs[0];
        renderer.now = 0.0;
        mirrorTransition = MirrorTransition{};
    }
};

// The scene's start decodes the atlas and sets the clear colour, so even the scene's arithmetic
// is tested with a real context current; one small context serves a whole test program.
class SceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        context = std::make_unique<GlTestContext>();
        contextReady = context->create(32, 32);
    }
    static void TearDownTestSuite() { context.reset(); }

    void SetUp() override { ASSERT_TRUE(contextReady); }

    // A scene for the rig's renderer; the draws of its construction and start come first in
    // the script.
    std::unique_ptr<CerealScene> makeScene() {
        return std::make_unique<CerealScene>(&rig.renderer);
    }

    UnsetRenderer rig;

    static inline std::unique_ptr<GlTestContext> context;
    static inline bool contextReady = false;
};
