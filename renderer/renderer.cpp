#include "renderer/renderer.h"

#include <ctime>

#include "platform/clock.h"
#include "platform/random.h"
#include "renderer/clock_state.h"
#include "renderer/gl.h"

Renderer::Renderer(SceneFactory sceneFactory) : makeScene(sceneFactory) {}

void Renderer::setUp(int width_, int height_) {
    platform::seedRandom(static_cast<unsigned int>(std::time(nullptr)));

    reshape(width_, height_);

    for (int k = 0; k < kMirrorConfigCount; ++k) {
        const int wedges = 10 + 2 * k;
        buildMirrorConfig(configs[k], static_cast<float>(360.0 / static_cast<double>(wedges)));
    }
    requestMirrorChange(false);
    mirrorsOn = true;

    if (!clockState.started) {
        clockState.frequency = platform::clockFrequency();
        clockState.origin = platform::clockCounter();
        clockState.started = true;
    }
    now = 0.0;

    scene.reset(makeScene(this));
    // Without memory for a scene the saver still runs, showing the cleared background.
    if (scene) scene->start();

    depthTestMayBeOn = true;
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void Renderer::reshape(int width_, int height_) {
    width = width_;
    height = height_;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero height would leave the aspect undefined; such a window shows nothing anyway.
    const int aspectHeight = height > 0 ? height : 1;
    gluPerspective(90.0, static_cast<double>(width) / static_cast<double>(aspectHeight), 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
}

void Renderer::tickClock() {
    now = clockSecondsSinceOrigin();
}

const MirrorConfig* Renderer::advanceFrame() {
    tickClock();
    if (!scene) return nullptr;
    scene->advance();
    return chooseFrameConfig();
}

void Renderer::clearForFrame(bool useMirrors) {
    mirrorsOn = useMirrors;
    glDrawBuffer(GL_BACK);
    // On a drawable with stencil bits, clearing depth alone is a read-modify-write of every
    // pixel: it costs about as much as the colour clear, and nothing reads it once the scene
    // has turned depth testing off.
    glClear(depthTestMayBeOn ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 5.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void Renderer::composeFrame(const MirrorConfig* config) {
    if (!config) {
        glFlush();
        return;
    }
    compileWedgeList(*config);
    composeKaleidoscope(*config);
    depthTestMayBeOn = false;
    glFlush();
}

void Renderer::renderFrame(bool useMirrors) {
    clearForFrame(useMirrors);
    composeFrame(advanceFrame());
}

void Renderer::drawAdvancedFrame(const MirrorConfig* config, bool useMirrors) {
    clearForFrame(useMirrors);
    composeFrame(config);
}

void Renderer::tearDown() {
    scene.reset();
    // The context is still current here, so the wedge list goes with the renderer.
    glDeleteLists(1, 1);
}
