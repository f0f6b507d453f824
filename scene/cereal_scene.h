#pragma once

#include <cstddef>
#include <memory>

#include "renderer/scene.h"
#include "renderer/vec3.h"
#include "scene/card.h"
#include "scene/texture_image.h"

constexpr std::size_t kCardCount = 16;

// The kaleidoscope's one scene: sixteen drifting cereal-box cards over a turning,
// colour-cycling background. Its values drift in segments counted by the cards' wraps.
class CerealScene : public Scene {
public:
    explicit CerealScene(Renderer* renderer_);
    ~CerealScene() override;

    void start() override;
    void advance() override;
    void drawWedgeContent() override;
    void prepareFrame() override;
    void finishFrame() override;

    // A card calls this each time it wraps, before it respawns.
    void segmentTick();

    // Hands over a filled atlas image (pixels set, no texture yet) to replace the current
    // atlas: at the next frame when atOnce, otherwise when the next segment starts. The upload
    // happens then, on the drawing thread; an atlas still waiting is replaced by this one.
    void offerAtlas(std::unique_ptr<TextureImage> filled, bool atOnce);

    std::unique_ptr<Card[]> cards;  // kCardCount of them once started
    float sizeLevel = 0.0f;
    float spin = 0.0f;  // degrees
    int segmentStep = 0;
    int segmentLength = 0;
    bool uniform = false;
    float sizeFrom = 0.0f;
    float spinFrom = 0.0f;
    float sizeDelta = 0.0f;
    float spinDelta = 0.0f;
    int kind = 0;
    int kindCount = 0;
    std::unique_ptr<TextureImage> atlas;
    Vec3 clearColour;
    bool randomKinds = false;
    std::unique_ptr<TextureImage> waitingAtlas;
    bool waitingAtlasAtOnce = false;
    // With fewer pictures than cells, the segments' kinds come from a bag that holds each once,
    // so that every picture has its segment within a few.
    int kindBag[16] = {};
    int kindsInBag = 0;

private:
    void swapInWaitingAtlas();
    int nextSegmentKind();
};

// The scene under construction or last constructed; the cards reach their scene through it.
extern CerealScene* currentScene;

Scene* createScene(Renderer* renderer);

// The background's turn at a time on the renderer's clock, in degrees within one turn: 8 degrees
// a second, reduced in double precision so that it still moves smoothly after days of uptime.
float backgroundTurnDegrees(double now);

// Half the side of the background quad for a drawing area of width × height pixels: 32 up to
// an aspect of 1.8, and for wider areas as much more as it takes to cover their corners at
// every turn.
float backgroundHalfExtent(int width, int height);
