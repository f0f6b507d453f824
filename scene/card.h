#pragma once

#include "renderer/vec3.h"

// One picture card drifting across the wedge: 32 seconds from its start to its end, turning as
// it goes, then back to the start with a new look. A card reaches its scene, and through it the
// renderer, by the process-wide currentScene.
struct Card {
    Vec3 position;       // x follows phase; y (height) and z (depth) are fixed per crossing
    float phase = 0.0f;  // 0 at the start of the crossing, 1 at its end
    // Seconds on the renderer's clock at which phase was 0; a double like the clock, so that
    // phase keeps its millisecond steps after weeks of uptime.
    double birth = 0.0;
    float scale = 0.0f;
    float spinRate = 0.0f;  // degrees turned over a whole crossing
    float angle = 0.0f;     // degrees, phase × spinRate
    int kind = 0;           // the picture, a cell of the atlas
    float texLeft = 0.0f;
    float texTop = 0.0f;
    float texWidth = 0.0f;
    float texHeight = 0.0f;

    void spawn(float startPhase);
    void respawn();
    void advance();
    void draw() const;
};

constexpr double kCrossingSeconds = 32.0;

// The height in pixels of the largest card the scene draws in a view viewHeight pixels tall:
// its nearest crossing at its largest size.
double largestCardHeightPixels(int viewHeight);
