#include "scene/cereal_scene.h"

#include <cmath>
#include <new>

#include "renderer/easing.h"
#include "renderer/gl.h"
#include "renderer/random_numbers.h"
#include "renderer/renderer.h"
#include "resources/resource_ids.h"
#include "scene/card_atlas.h"

CerealScene* currentScene = nullptr;

namespace {

// 0x3d888889, the float nearest 1/15; card 15's phase rounds to exactly 1.
constexpr float kPhaseStep = 0.06666667f;
// The background's phase offsets as the saver has always had them, a little short of 2π/3
// and 4π/3.
constexpr float kBackgroundPhase1 = 2.0943334f;
constexpr float kBackgroundPhase2 = 4.1886668f;
constexpr double kBackgroundDegreesPerSecond = 8.0;
constexpr double kBackgroundRadiansPerSecond = 0.1;
constexpr float kMirrorChangeChance = 0.1f;
constexpr int kAtlasCells = 16;
// The quad stands 15.5 units in front of the eye, under a 90° vertical field of view.
constexpr double kBackgroundDistance = 15.5;
constexpr float kBackgroundHalfExtent = 32.0f;
constexpr double kWidestAspectAtHalfExtent = 1.8;

bool stretchesTexture(const TextureImage* image) {
    return image != nullptr && uploadedRows(*image) < image->height;
}

}  // namespace

Scene* createScene(Renderer* renderer) {
    return new (std::nothrow) CerealScene(renderer);
}

CerealScene::CerealScene(Renderer* renderer_) : Scene(renderer_) {
    randomKinds = false;
    clearColour = Vec3(248.0f / 255.0f, 222.0f / 255.0f, 217.0f / 255.0f);
    currentScene = this;
    segmentLength = 0;
    segmentStep = 0;
    sizeLevel = static_cast<float>(randomUnit() + 0.5);
    spin = static_cast<float>(randomUnit() * 720.0);
    uniform = randomBelow(2) == 0;
    kind = 0;
    kindCount = 16;
}

// The atlas in use lives as long as the process, as it always has; only one still waiting for
// its upload holds pixels of its own.
CerealScene::~CerealScene() {
    if (waitingAtlas) delete[] waitingAtlas->pixels;
}

void CerealScene::start() {
    kind = randomBelow(kindCount);
    cards.reset(new (std::nothrow) Card[kCardCount]);
    if (cards) {
        for (std::size_t i = 0; i < kCardCount; ++i) {
            const float phase =
                static_cast<float>(static_cast<double>(i) * static_cast<double>(kPhaseStep));
            cards[i].spawn(phase);
        }
    }
    glClearColor(clearColour.x, clearColour.y, clearColour.z, 1.0f);

    // A failed load leaves texture name 0 bound every frame: the cards show as plain white.
    atlas.reset(new (std::nothrow) TextureImage());
    if (atlas)
        loadAtlas(atlas.get(), RESOURCE_NAME(IDR_ATLAS_PICTURE), RESOURCE_NAME(IDR_ATLAS_MASK));
}

void CerealScene::offerAtlas(std::unique_ptr<TextureImage> filled, bool atOnce) {
    if (!filled || filled->pixels == nullptr) return;
    if (waitingAtlas) delete[] waitingAtlas->pixels;
    waitingAtlas = std::move(filled);
    waitingAtlasAtOnce = atOnce;
}

void CerealScene::swapInWaitingAtlas() {
    uploadTexture(waitingAtlas.get());
    if (atlas && atlas->textureName != 0) {
        const GLuint replaced = atlas->textureName;
        glDeleteTextures(1, &replaced);
    }
    atlas = std::move(waitingAtlas);
    waitingAtlasAtOnce = false;
    const int distinct = atlas->distinctCells;
    kindCount = distinct > 0 && distinct < kAtlasCells ? distinct : kAtlasCells;
    kindsInBag = 0;
    if (kind >= kindCount) kind %= kindCount;
}

int CerealScene::nextSegmentKind() {
    // The carried atlas's sixteen pictures keep their draw of one number a segment.
    if (kindCount >= kAtlasCells) return randomBelow(kindCount);
    if (kindsInBag == 0) {
        for (int k = 0; k < kindCount; ++k) kindBag[k] = k;
        kindsInBag = kindCount;
    }
    const int taken = randomBelow(kindsInBag);
    const int chosen = kindBag[taken];
    kindBag[taken] = kindBag[kindsInBag - 1];
    --kindsInBag;
    return chosen;
}

void CerealScene::advance() {
    // Before the cards move, so that the frame's wedge list already draws the new pictures.
    if (waitingAtlas && waitingAtlasAtOnce) swapInWaitingAtlas();
    randomKinds = true;
    if (!cards) return;
    for (std::size_t i = 0; i < kCardCount; ++i) cards[i].advance();
}

void CerealScene::drawWedgeContent() {
    if (!cards) return;
    for (std::size_t i = 0; i < kCardCount; ++i) cards[i].draw();
}

float backgroundTurnDegrees(double now) {
    double turn = std::fmod(now * kBackgroundDegreesPerSecond, 360.0);
    if (turn < 0.0) turn += 360.0;
    return static_cast<float>(turn);
}

float backgroundHalfExtent(int width, int height) {
    if (height <= 0) return kBackgroundHalfExtent;
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    if (aspect <= kWidestAspectAtHalfExtent) return kBackgroundHalfExtent;
    // A square turning about the view axis covers the window at every angle while its
    // inscribed circle holds the corners, which lie distance × sqrt(1 + aspect²) from the axis
    // in the quad's plane. ±32 does so up to 1.8, with a corner at 31.92; wider windows keep
    // that margin, so the extent grows from exactly 32 on without a step.
    const double cornerRadius = kBackgroundDistance * std::sqrt(1.0 + aspect * aspect);
    const double cornerRadiusAtWidest =
        kBackgroundDistance *
        std::sqrt(1.0 + kWidestAspectAtHalfExtent * kWidestAspectAtHalfExtent);
    return static_cast<float>(static_cast<double>(kBackgroundHalfExtent) * cornerRadius /
                              cornerRadiusAtWidest);
}

void CerealScene::prepareFrame() {
    const double now = currentScene->renderer->now;
    // Read every frame: the Linux host reshapes the renderer when its window changes size.
    const float extent =
        backgroundHalfExtent(currentScene->renderer->width, currentScene->renderer->height);
    glDisable(GL_CULL_FACE);
    const double t = now * kBackgroundRadiansPerSecond;
    glPushMatrix();
    glRotatef(backgroundTurnDegrees(now), 0.0f, 0.0f, 1.0f);

    const float grey =
        static_cast<float>((std::cos(t + static_cast<double>(kBackgroundPhase1)) + 1.0) * 0.5);
    const float red =
        static_cast<float>((std::sin(t + static_cast<double>(kBackgroundPhase2)) + 1.0) * 0.5);
    const float green =
        static_cast<float>((std::sin(t + static_cast<double>(kBackgroundPhase1)) + 1.0) * 0.5);
    const float blue = static_cast<float>((std::sin(t) + 1.0) * 0.5);
    glBegin(GL_QUADS);
    glColor3f(grey, grey, grey);
    glVertex3f(-extent, extent, -10.0f);
    glVertex3f(extent, extent, -10.0f);
    glColor3f(red, green, blue);
    glVertex3f(extent, -extent, -10.0f);
    glVertex3f(-extent, -extent, -10.0f);
    glEnd();
    glPopMatrix();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    const TextureImage* image = currentScene->atlas.get();
    glBindTexture(GL_TEXTURE_2D, image ? image->textureName : 0u);
    // An atlas whose texture leaves out the transparent rows below the grid: the cards'
    // coordinates, those of the whole image, are stretched to the rows it has.
    if (stretchesTexture(image)) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScaled(1.0, static_cast<double>(image->height) / uploadedRows(*image), 1.0);
        glMatrixMode(GL_MODELVIEW);
    }
    // The cards are white and opaque (Card::draw), so the texel alone is what modulating would
    // give, to the bit; on a software rasteriser the fragment program is one multiply shorter.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
    // A texel of alpha 0 blends to exactly what the buffer holds; discarding it spares the
    // rasteriser the blend and the write wherever a card is transparent.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
}

void CerealScene::finishFrame() {
    if (stretchesTexture(currentScene->atlas.get())) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void CerealScene::segmentTick() {
    segmentStep = segmentStep + 1;
    if (segmentStep > segmentLength) {
        segmentStep = 0;
        segmentLength = 1 + randomBelow(16);
        uniform = randomBelow(2) == 0;
        if (waitingAtlas) swapInWaitingAtlas();
        kind = nextSegmentKind();
        if (randomUnit() < static_cast<double>(kMirrorChangeChance)) {
            renderer->requestMirrorChange(true);
        }

        sizeFrom = sizeLevel;
        if (randomUnit() < 0.5) {
            // A small level heads for [1, 1.5), a large one for [0.5, 1).
            const double bonus = sizeLevel < 1.0f ? 0.5 : 0.0;
            const double target = (randomUnit() + 1.0) * 0.5 + bonus;
            sizeDelta = static_cast<float>(target - static_cast<double>(sizeFrom));
        } else {
            sizeDelta = 0.0f;
        }

        spinFrom = spin;
        if (randomUnit() < 0.5) {
            const double target =
                spin > 360.0f ? randomUnit() * 360.0 : (randomUnit() + 1.0) * 360.0;
            spinDelta = static_cast<float>(target - static_cast<double>(spinFrom));
        } else {
            spinDelta = 0.0f;
        }
    }

    const double u = static_cast<double>(segmentStep) / static_cast<double>(segmentLength);
    const double s = easeSmoothstep(u);
    sizeLevel =
        static_cast<float>(static_cast<double>(sizeFrom) + s * static_cast<double>(sizeDelta));
    spin = static_cast<float>(static_cast<double>(spinFrom) + s * static_cast<double>(spinDelta));
}
