// Whole frames of the real scene at 1920 × 1080 on llvmpipe (renderFrame, then glFinish so the
// rasteriser's work is counted), each against its floor: the same context at the same moment
// clearing and drawing only the scene's own turning background, as prepareFrame draws it before
// the cards. Every scene is fixed: a fixed seed after set-up, the cards laid out again from it,
// and the clock held by hand at one time, so every iteration draws the same picture and the
// runs of one build measure the same work. Frame and floor are timed in turns, so both see the
// same machine; "ratio" is frame time over floor time, one figure per repetition, and
// "frame_cpu_ms" what all of the process's threads spent on a frame.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/picture_atlas.h"
#include "platform/random.h"
#include "renderer/clock_state.h"
#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr unsigned int kSeed = 20261218u;
constexpr std::int64_t kCountsPerSecond = 1000;

enum class Cards {
    Small,      // every card its own small size: little of the screen covered
    Seeded,     // what the seed draws: a mixture of sizes
    LargeAlike  // one large size for all, as in a uniform segment: the most overdraw
};

struct BenchScene {
    const char* name;
    int entry;  // table entry: 0 for 10 wedges, 6 for 22
    Cards cards;
    double seconds;        // the moment drawn, on the renderer's clock
    int transitionTarget;  // -1, or the entry a transition from `entry` heads for, halfway
    int pictureScale;      // 0: the carried atlas; else an atlas of the user's pictures in cells
                           // of that many times 128 × 192 (3 is a 1920 × 1080 screen's)
};

const BenchScene kScenes[] = {
    {"10_wedges/small_cards", 0, Cards::Small, 20.0, -1, 0},
    {"10_wedges/seeded_cards", 0, Cards::Seeded, 47.25, -1, 0},
    {"10_wedges/large_uniform_cards", 0, Cards::LargeAlike, 20.0, -1, 0},
    {"22_wedges/small_cards", 6, Cards::Small, 20.0, -1, 0},
    {"22_wedges/seeded_cards", 6, Cards::Seeded, 47.25, -1, 0},
    {"22_wedges/large_uniform_cards", 6, Cards::LargeAlike, 20.0, -1, 0},
    {"transition/10_to_22_halfway", 0, Cards::Seeded, 33.5, 6, 0},
    {"transition/22_to_10_halfway", 6, Cards::LargeAlike, 33.5, 0, 0},
    // The user's pictures, in the base cells and in the larger ones of this screen.
    {"pictures_cells_x1/22_wedges/seeded_cards", 6, Cards::Seeded, 47.25, -1, 1},
    {"pictures_cells_x3/22_wedges/seeded_cards", 6, Cards::Seeded, 47.25, -1, 3},
    {"pictures_cells_x1/22_wedges/large_uniform_cards", 6, Cards::LargeAlike, 20.0, -1, 1},
    {"pictures_cells_x3/22_wedges/large_uniform_cards", 6, Cards::LargeAlike, 20.0, -1, 3},
    {"pictures_cells_x4/22_wedges/large_uniform_cards", 6, Cards::LargeAlike, 20.0, -1, 4},
    {"pictures_cells_x5/22_wedges/large_uniform_cards", 6, Cards::LargeAlike, 20.0, -1, 5},
};

// An atlas of scale whose cells show a fixed photograph-like picture: smooth colour with grain,
// from a seed, so that the texture's every texel differs as a photo's do.
std::unique_ptr<TextureImage> pictureAtlas(int scale) {
    std::vector<unsigned char> mask;
    std::string problem;
    auto image = std::make_unique<TextureImage>();
    if (!decodeCarriedMask(&mask, &problem) || !startPictureAtlas(mask, scale, image.get())) {
        return nullptr;
    }
    std::mt19937 random(kSeed);
    DecodedPicture picture;
    picture.width = 1024;
    picture.height = 1536;
    picture.components = 3;
    picture.samples.resize(static_cast<std::size_t>(picture.width) *
                           static_cast<std::size_t>(picture.height) * 3);
    for (int kind = 0; kind < kPictureCellCount; ++kind) {
        for (std::size_t i = 0; i < picture.samples.size(); ++i) {
            const std::size_t pixel = i / 3;
            const int x = static_cast<int>(pixel % 1024);
            const int y = static_cast<int>(pixel / 1024);
            const int smooth = (x * (kind + 1) / 8 + y / 6 + static_cast<int>(i % 3) * 80) % 256;
            const int grain = static_cast<int>(random() % 33) - 16;
            picture.samples[i] = static_cast<unsigned char>(std::clamp(smooth + grain, 0, 255));
        }
        fillPictureCell(picture, kind, image.get());
    }
    return image;
}

double secondsOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time of the whole process: llvmpipe rasterises on threads of its own, and on a saver's
// machine what they spend, spinning included, is what the frame costs.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void holdClockAt(double seconds) {
    fakeClockCount = static_cast<std::int64_t>(seconds * static_cast<double>(kCountsPerSecond));
}

// The scene made again from the fixed seed, its cards spread over the crossing at the moment
// drawn, none of them at its end, so the frames at that moment wrap no card and draw no
// random number: every frame of the run is the same.
void layOutScene(Renderer& renderer, const BenchScene& bench) {
    platform::seedRandom(kSeed);
    renderer.scene.reset(createScene(&renderer));
    CerealScene& scene = *static_cast<CerealScene*>(renderer.scene.get());
    scene.start();
    renderer.now = bench.seconds;
    scene.randomKinds = true;
    switch (bench.cards) {
        case Cards::Small:
            scene.uniform = false;
            scene.sizeLevel = 0.5f;
            break;
        case Cards::Seeded:
            break;
        case Cards::LargeAlike:
            scene.uniform = true;
            scene.sizeLevel = 1.45f;
            break;
    }
    for (std::size_t i = 0; i < kCardCount; ++i) {
        scene.cards[i].spawn(static_cast<float>((static_cast<double>(i) + 0.5) / kCardCount));
    }

    mirrorTransition = MirrorTransition{};
    if (bench.transitionTarget >= 0) {
        renderer.currentConfig = &renderer.configs[bench.transitionTarget];
        mirrorTransition.active = true;
        mirrorTransition.startAngle = renderer.configs[bench.entry].wedgeAngle;
        mirrorTransition.targetAngle = renderer.currentConfig->wedgeAngle;
        mirrorTransition.duration = 2.0f;
        mirrorTransition.startTime = bench.seconds - 1.0;
    } else {
        renderer.currentConfig = &renderer.configs[bench.entry];
    }
}

// The floor: what the frame draws before the cards, in the same state and at the same time.
void drawFloor(Scene& scene) {
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 5.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    scene.prepareFrame();
    scene.finishFrame();
    glFinish();
}

void frameAgainstBackground(benchmark::State& state, const BenchScene& bench) {
    GlTestContext context;
    // Depth with stencil, as the root window's visual has it.
    if (!context.create(kWidth, kHeight, 8)) {
        state.SkipWithError("no GL context");
        return;
    }
    installFakeClock(kCountsPerSecond);
    clockState = ClockState{};
    holdClockAt(0.0);
    Renderer renderer(createScene);
    renderer.setUp(kWidth, kHeight);
    layOutScene(renderer, bench);
    if (bench.pictureScale > 0) {
        std::unique_ptr<TextureImage> atlas = pictureAtlas(bench.pictureScale);
        if (!atlas) {
            state.SkipWithError("no picture atlas");
            return;
        }
        // Taken up by the first frame below, before the cards move.
        static_cast<CerealScene*>(renderer.scene.get())->offerAtlas(std::move(atlas), true);
    }
    holdClockAt(bench.seconds);
    // The first frame still clears depth and turns depth testing off; the timed ones follow it.
    renderer.renderFrame(true);
    glFinish();

    double frameSeconds = 0.0;
    double frameCpuSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto frameStart = std::chrono::steady_clock::now();
        renderer.renderFrame(true);
        glFinish();
        const double frame = secondsOf(std::chrono::steady_clock::now() - frameStart);
        frameCpuSeconds += processCpuSeconds() - cpuStart;

        const auto floorStart = std::chrono::steady_clock::now();
        drawFloor(*renderer.scene);
        floorSeconds += secondsOf(std::chrono::steady_clock::now() - floorStart);

        frameSeconds += frame;
        state.SetIterationTime(frame);
    }
    renderer.tearDown();
    removeFakeClock();

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["wedges"] = static_cast<double>(10 + 2 * bench.entry);
    state.counters["frame_ms"] = frameSeconds / iterations * 1e3;
    state.counters["frame_cpu_ms"] = frameCpuSeconds / iterations * 1e3;
    state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio"] = frameSeconds / floorSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    for (const BenchScene& bench : kScenes) {
        benchmark::RegisterBenchmark(
            (std::string("frame/") + bench.name).c_str(),
            [&bench](benchmark::State& state) { frameAgainstBackground(state, bench); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
