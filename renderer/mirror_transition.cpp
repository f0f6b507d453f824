/*
 * Picks a wedge configuration at random and, when asked, eases the wedge angle towards it over two
 * seconds. A request records start, target and time in the shared mirrorTransition; each frame
 * then rebuilds transitionalConfig from the eased angle until progress reaches 1, after which
 * currentConfig is handed out directly.
 */
#include "renderer/mirror_transition.h"

#include "renderer/easing.h"
#include "renderer/random_numbers.h"
#include "renderer/renderer.h"

MirrorTransition mirrorTransition;
MirrorConfig transitionalConfig;

namespace {
constexpr float kTransitionSeconds = 2.0f;

double transitionProgress(const MirrorTransition& transition, double now) {
    return (now - transition.startTime) / static_cast<double>(transition.duration);
}
}  // namespace

// From 36 to 20 degrees at d = 0.25 the smoothstep is 0.15625, so the angle is 33.5.
double transitionAngleAt(const MirrorTransition& transition, double d) {
    const double start = transition.startAngle;
    const double target = transition.targetAngle;
    return start + easeSmoothstep(d) * (target - start);
}

void Renderer::requestMirrorChange(bool animate) {
    const MirrorConfig* previous = currentConfig;
    currentConfig = &configs[randomBelow(kMirrorConfigCount)];
    if (!animate) return;

    MirrorTransition& transition = mirrorTransition;
    if (transition.active) {
        // Restart from the angle on screen now, so the picture does not jump.
        double d = transitionProgress(transition, now);
        // Past 1 the smoothstep falls again, back to 0 at d = 1.5, so a late request has to start
        // from the target angle.
        if (d > 1.0) d = 1.0;
        transition.startAngle = static_cast<float>(transitionAngleAt(transition, d));
    } else {
        transition.active = true;
        transition.startAngle = previous ? previous->wedgeAngle : currentConfig->wedgeAngle;
    }
    transition.startTime = now;
    transition.duration = kTransitionSeconds;
    transition.targetAngle = currentConfig->wedgeAngle;
}

const MirrorConfig* Renderer::chooseFrameConfig() {
    MirrorTransition& transition = mirrorTransition;
    if (!transition.active) return currentConfig;

    double d = transitionProgress(transition, now);
    // The negated test also ends the transition on a NaN progress, which d >= 1.0 would let
    // through.
    if (!(d < 1.0)) {
        // The last frame of the transition still composes it, at exactly the target angle.
        d = 1.0;
        transition.active = false;
    }
    buildMirrorConfig(transitionalConfig, static_cast<float>(transitionAngleAt(transition, d)));
    return &transitionalConfig;
}
