#include "renderer/mirror_config.h"

#include <cmath>

#include "renderer/renderer.h"

void Renderer::buildMirrorConfig(MirrorConfig& config, float angle) {
    const double a = angle;
    const double k = kDegreesToRadians;

    config.wedgeAngle = angle;
    // The 14- and 22-wedge angles sit just below 360/14 and 360/22 in single precision, so
    // their counts come out as 15 and 23: the last pass then repeats the first.
    config.wedgeCount = static_cast<int>(std::ceil(360.0 / a));

    vec3Set(config.cornerA, 0.0f, 0.0f, 0.0f);
    const double beta = kCornerBAngle;
    vec3Set(config.cornerB, static_cast<float>(4.0 * std::cos(beta)),
            static_cast<float>(4.0 * std::sin(beta)), 0.0f);
    const double gamma = (a + 270.0) * k;
    vec3Set(config.cornerC, static_cast<float>(4.0 * std::cos(gamma)),
            static_cast<float>(4.0 * std::sin(gamma)), 0.0f);
    config.edgeLength =
        static_cast<float>(vec3Length(vec3Subtract(config.cornerB, config.cornerC)));

    config.clipPlane0[0] = 1.0;
    config.clipPlane0[1] = 0.0;
    config.clipPlane0[2] = 0.0;
    config.clipPlane0[3] = 0.0;

    // The direction of cornerC turned back by a right angle: the plane keeps the side of the
    // wedge's second edge that holds the downward vertical.
    const double delta = (a + 270.0 - 90.0) * k;
    config.clipPlane1[0] = std::cos(delta);
    config.clipPlane1[1] = std::sin(delta);
    config.clipPlane1[2] = 0.0;
    config.clipPlane1[3] = 0.0;
}
