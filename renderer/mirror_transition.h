#pragma once

#include "renderer/mirror_config.h"

// The eased change of the wedge angle after an animated mirror change. One record for the
// whole process, idle when the process starts. startTime is a double, like the clock, so
// that the transition keeps whole-millisecond steps after days of uptime.
struct MirrorTransition {
    bool active = false;
    float startAngle = 0.0f;   // degrees
    float targetAngle = 0.0f;  // degrees
    double startTime = 0.0;    // seconds on the renderer's clock
    float duration = 0.0f;     // seconds
};

extern MirrorTransition mirrorTransition;
// Rebuilt from the eased angle in every frame of a transition.
extern MirrorConfig transitionalConfig;

// The angle shown at progress d of the running transition, in double precision.
double transitionAngleAt(const MirrorTransition& transition, double d);
