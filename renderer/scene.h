#pragma once

class Renderer;

// What a scene offers the renderer, in the order the renderer calls it each frame. A scene
// that does not override an operation gets the default behaviour given here.
class Scene {
public:
    explicit Scene(Renderer* renderer_) : renderer(renderer_) {}
    virtual ~Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual void start() {}
    virtual void advance() {}
    // Runs while display list 1 is compiled: its commands are recorded, not executed.
    virtual void drawWedgeContent() {}
    // Depth testing, on after set-up, is for the scene to turn off here: from the second frame
    // on the renderer no longer clears the depth buffer.
    virtual void prepareFrame() {}
    virtual void finishFrame() {}
    virtual bool clipsToWedge() { return true; }
    virtual bool drawsMirrorCopy() { return true; }

    Renderer* renderer;  // not owned
};

// Makes the scene a renderer drives; the renderer calls it once, during set-up.
using SceneFactory = Scene* (*)(Renderer* renderer);
