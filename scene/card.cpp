#include "scene/card.h"

#include <cmath>

#include "renderer/gl.h"
#include "renderer/random_numbers.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"

namespace {

// The atlas is a 1024 × 512 image of 128 × 192 cells, eight to a row.
constexpr int kAtlasColumns = 8;
constexpr double kCellWidthTexels = 128.0;
constexpr double kCellHeightTexels = 192.0;
constexpr double kAtlasWidthTexels = 1024.0;
constexpr double kAtlasHeightTexels = 512.0;
constexpr float kCellWidth = 0.125f;
constexpr float kCellHeight = 0.375f;

constexpr double kLowestHeight = -2.4;
constexpr double kNearestDepth = 2.0;

// The card's corners: the cell's 2 : 3 shape, 2 units tall.
constexpr float kHalfWidth = 0.66f;
constexpr float kHalfHeight = 1.0f;

}  // namespace

double largestCardHeightPixels(int viewHeight) {
    // The eye stands 5.5 units before the wedge's plane with a field of view of 90 degrees, so
    // a unit at distance d spans viewHeight / (2 d) pixels. The scene's size level stays below
    // 1.5, so a card's scale below 1.75 (respawn adds 0.25).
    constexpr double kEyeDistance = 5.5;
    constexpr double kLargestScale = 1.75;
    const double nearest = kEyeDistance - kNearestDepth;
    return 2.0 * static_cast<double>(kHalfHeight) * kLargestScale *
           static_cast<double>(viewHeight) / (2.0 * nearest);
}

void Card::spawn(float startPhase) {
    phase = startPhase;
    respawn();
}

void Card::respawn() {
    const CerealScene& scene = *currentScene;
    birth = scene.renderer->now - static_cast<double>(phase) * kCrossingSeconds;

    if (scene.uniform) {
        spinRate = scene.spin;
        scale = static_cast<float>(static_cast<double>(scene.sizeLevel) + 0.25);
        kind = scene.kind;
    } else {
        spinRate = static_cast<float>(randomUnit() * static_cast<double>(scene.spin) * 2.0);
        scale = static_cast<float>(randomUnit() * static_cast<double>(scene.sizeLevel) + 0.25);
        kind = scene.randomKinds ? randomBelow(scene.kindCount) : scene.kind;
    }

    texLeft = static_cast<float>(static_cast<double>(kind % kAtlasColumns) * kCellWidthTexels *
                                 (1.0 / kAtlasWidthTexels));
    texTop = static_cast<float>(static_cast<double>(kind / kAtlasColumns) * kCellHeightTexels *
                                (1.0 / kAtlasHeightTexels));
    texWidth = kCellWidth;
    texHeight = kCellHeight;

    position.y = static_cast<float>(randomUnit() * kLowestHeight);
    position.z = static_cast<float>(randomUnit() * kNearestDepth);
}

void Card::advance() {
    // Read before a wrap can change the configuration: this card still crosses the old wedge.
    const double edge = static_cast<double>(currentScene->renderer->currentConfig->edgeLength);

    const double p = (currentScene->renderer->now - birth) * (1.0 / kCrossingSeconds);
    phase = static_cast<float>(p);
    if (p > 1.0) {
        // However long the pause, the card keeps only the fraction and ticks once.
        phase = static_cast<float>(p - std::trunc(p));
        currentScene->segmentTick();
        respawn();
    }

    position.x = static_cast<float>(edge * static_cast<double>(phase) * 3.0 - edge);
    angle = static_cast<float>(static_cast<double>(phase) * static_cast<double>(spinRate));
}

void Card::draw() const {
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    glRotatef(-angle, 0.0f, 0.0f, 1.0f);
    glScalef(scale, scale, scale);
    // White, and opaque: the scene replaces the colour by the texel, which equals the texel
    // times this colour only while it stays exactly (1, 1, 1, 1). Without a texture the card
    // shows this colour.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(texLeft, texTop + texHeight);
    glVertex3f(-kHalfWidth, -kHalfHeight, 0.0f);
    glTexCoord2f(texLeft + texWidth, texTop + texHeight);
    glVertex3f(kHalfWidth, -kHalfHeight, 0.0f);
    glTexCoord2f(texLeft + texWidth, texTop);
    glVertex3f(kHalfWidth, kHalfHeight, 0.0f);
    glTexCoord2f(texLeft, texTop);
    glVertex3f(-kHalfWidth, kHalfHeight, 0.0f);
    glEnd();
    glPopMatrix();
}
