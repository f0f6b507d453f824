#pragma once

#include <memory>

#include "renderer/mirror_config.h"
#include "renderer/scene.h"

constexpr int kMirrorConfigCount = 7;

// The kaleidoscope engine: view set-up, clock, the wedge table and the per-frame sequence
// that records the scene's wedge once and replays it mirrored round the centre.
class Renderer {
public:
    // The factory makes the scene at set-up; the program passes createScene.
    explicit Renderer(SceneFactory sceneFactory);

    void setUp(int width, int height);
    // Follows a change of the drawing area's size: viewport and projection as set-up makes them.
    void reshape(int width, int height);
    void renderFrame(bool useMirrors);
    // Draws a frame that advanceFrame has already advanced, into the drawing area of the last
    // reshape: a host with several outputs advances once per frame and draws every output
    // from the same moment, so that all of them show one kaleidoscope.
    void drawAdvancedFrame(const MirrorConfig* config, bool useMirrors);
    // The frame's logic without drawing, as renderFrame runs it: the clock's tick, the scene's
    // advance and the choice of the frame's configuration, which it answers (nullptr without a
    // scene).
    const MirrorConfig* advanceFrame();
    void tearDown();

    void requestMirrorChange(bool animate);
    const MirrorConfig* chooseFrameConfig();

    // Reads no renderer state: fills config from an angle in degrees.
    static void buildMirrorConfig(MirrorConfig& config, float angle);
    void compileWedgeList(const MirrorConfig& config);
    void composeKaleidoscope(const MirrorConfig& config);

    MirrorConfig configs[kMirrorConfigCount];
    std::unique_ptr<Scene> scene;
    int width = 0;
    int height = 0;
    MirrorConfig* currentConfig = nullptr;
    bool mirrorsOn = true;
    // Seconds since the clock started, in whole milliseconds. A double rather than a float,
    // so that it still counts single milliseconds after weeks of uptime.
    double now = 0.0;

private:
    void tickClock();
    void clearForFrame(bool useMirrors);
    void composeFrame(const MirrorConfig* config);

    SceneFactory makeScene;
    // Set-up turns depth testing on and the scene's first prepareFrame turns it off for good;
    // until then the depth buffer is cleared with the colour, afterwards nothing reads it.
    bool depthTestMayBeOn = true;
};
