// A few hundred frames of the real renderer and scene on OSMesa, as a plain program for
// Valgrind's memcheck: set-up with the atlas decode, frames through card wraps, segment
// starts, a mirror change and a pause longer than a crossing, and the tear-down. The exit
// code is 1 when OpenGL reported an error or the scene never started.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "renderer/gl.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test_context.h"

namespace {

std::int64_t& counter = fakeClockCount;
// Small, so that memcheck gets through the frames in well under a minute.
constexpr int kSide = 128;

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    GlTestContext context;
    if (!context.create(kSide, kSide)) {
        std::fprintf(stderr, "frame_harness: no OSMesa context\n");
        return 1;
    }
    installFakeClock(1000);
    counter = 5000;

    int status = 0;
    {
        Renderer renderer(createScene);
        renderer.setUp(kSide, kSide);
        const auto* scene = static_cast<const CerealScene*>(renderer.scene.get());
        if (scene == nullptr || !scene->cards || !scene->atlas || scene->atlas->textureName == 0) {
            std::fprintf(stderr, "frame_harness: the scene did not start with its atlas\n");
            status = 1;
        }
        // A quarter second a frame: every card wraps twice in three hundred frames.
        for (int frame = 1; frame <= frames && status == 0; ++frame) {
            counter += frame == frames / 2 ? 40000 : 250;
            if (frame == frames / 3) renderer.requestMirrorChange(true);
            renderer.renderFrame(frame % 40 != 0);
            glFinish();
            if (glGetError() != GL_NO_ERROR) {
                std::fprintf(stderr, "frame_harness: OpenGL error in frame %d\n", frame);
                status = 1;
            }
        }
        renderer.tearDown();
    }
    removeFakeClock();
    return status;
}
