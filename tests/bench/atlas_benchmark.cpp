// The whole atlas load (both decodes, the merge into RGBA, the upload) against its floor:
// decoding the same two images to memory with plain libjpeg calls (the library's memory
// source, every parameter at its default). The two are timed in turns, so both see the same
// machine; "ratio" is load time over floor time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/resources.h"
#include "renderer/gl.h"
#include "scene/card_atlas.h"
#include "tests/atlas/jpeg_test_codec.h"
#include "tests/support/gl_test_context.h"

namespace {

double secondsOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void decodeFloor(const platform::ResourceBytes& picture, const platform::ResourceBytes& mask) {
    DecodedJpeg decodedPicture, decodedMask;
    decodeJpeg(picture.data, picture.size, &decodedPicture);
    decodeJpeg(mask.data, mask.size, &decodedMask);
    benchmark::DoNotOptimize(decodedPicture.samples.data());
    benchmark::DoNotOptimize(decodedMask.samples.data());
}

void BM_LoadAtlasAgainstPlainDecode(benchmark::State& state) {
    GlTestContext context;
    platform::ResourceBytes picture{}, mask{};
    if (!context.create(16, 16) || !platform::findResource("JPEG_CEREAL_RGB", &picture) ||
        !platform::findResource("JPEG_CEREAL_MASK", &mask)) {
        state.SkipWithError("no GL context or no carried pictures");
        return;
    }
    double loadSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TextureImage image;
        const bool loaded = loadAtlas(&image, "JPEG_CEREAL_RGB", "JPEG_CEREAL_MASK");
        glFinish();
        const auto loadEnd = std::chrono::steady_clock::now();
        decodeFloor(picture, mask);
        const auto floorEnd = std::chrono::steady_clock::now();
        if (!loaded) {
            state.SkipWithError("load failed");
            break;
        }
        GLuint name = image.textureName;
        glDeleteTextures(1, &name);
        state.SetIterationTime(secondsOf(loadEnd - start));
        loadSeconds += secondsOf(loadEnd - start);
        floorSeconds += secondsOf(floorEnd - loadEnd);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = n > 0 ? loadSeconds / n * 1e3 : 0.0;
    state.counters["floor_ms"] = n > 0 ? floorSeconds / n * 1e3 : 0.0;
    state.counters["ratio"] = floorSeconds > 0 ? loadSeconds / floorSeconds : 0.0;
}
BENCHMARK(BM_LoadAtlasAgainstPlainDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
