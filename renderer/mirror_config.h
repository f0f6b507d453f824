#pragma once

#include "renderer/vec3.h"

// One wedge of the kaleidoscope: its angle, how many wedges fill the circle, the wedge
// triangle, its outer edge and the two clip planes that cut the scene down to the wedge.
struct MirrorConfig {
    float wedgeAngle = 0.0f;  // degrees
    int wedgeCount = 0;
    Vec3 cornerA;
    Vec3 cornerB;
    Vec3 cornerC;
    float edgeLength = 0.0f;
    double clipPlane0[4] = {0.0, 0.0, 0.0, 0.0};
    double clipPlane1[4] = {0.0, 0.0, 0.0, 0.0};
};

// Single-precision constants of the wedge geometry, kept as stored.
constexpr float kDegreesToRadians = 0.017453279f;  // 0x3c8efa2e, a little below pi/180
constexpr float kCornerBAngle = 4.7123852f;        // radians, 0.0002 degrees short of 270
