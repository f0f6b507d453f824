// One whole frame of the real scene at 1920 × 1080 on llvmpipe (renderFrame, then glFinish so
// the rasteriser's work is counted), against its floor: the same context clearing and drawing
// one full-screen quad. The two are timed in turns, so both see the same machine; the reported
// time is the frame's, and "ratio" is frame time over floor time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double secondsOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void drawFloor() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(0.5f, 0.25f, 0.75f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFinish();
}

// state.range(0) is the table entry: 0 for 10 wedges, 6 for 22.
void BM_SceneFrameAgainstFullScreenQuad(benchmark::State& state) {
    GlTestContext context;
    if (!context.create(kWidth, kHeight)) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto entry = static_cast<std::size_t>(state.range(0));
    Renderer renderer(createScene);
    renderer.setUp(kWidth, kHeight);

    double frameSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        // Keep the entry under test whatever the scene's segments ask for.
        mirrorTransition.active = false;
        renderer.currentConfig = &renderer.configs[entry];

        const auto frameStart = std::chrono::steady_clock::now();
        renderer.renderFrame(true);
        glFinish();
        const double frame = secondsOf(std::chrono::steady_clock::now() - frameStart);

        // The floor leaves texturing and blending off, as finishFrame does.
        const auto floorStart = std::chrono::steady_clock::now();
        drawFloor();
        floorSeconds += secondsOf(std::chrono::steady_clock::now() - floorStart);

        frameSeconds += frame;
        state.SetIterationTime(frame);
    }
    renderer.tearDown();

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["wedges"] = static_cast<double>(10 + 2 * entry);
    state.counters["frame_ms"] = frameSeconds / iterations * 1e3;
    state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio"] = frameSeconds / floorSeconds;
}
BENCHMARK(BM_SceneFrameAgainstFullScreenQuad)
    ->Arg(0)
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
