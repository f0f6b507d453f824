#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "renderer/renderer.h"
#include "tests/support/gl_test_context.h"

// A scene the tests control: it records what the renderer asks of it and draws, into the
// wedge list, one marker per replay and two points, one inside the wedge and one outside.
class ProbeScene : public Scene {
public:
    explicit ProbeScene(Renderer* renderer_) : Scene(renderer_) {}

    void start() override;
    void advance() override;
    void drawWedgeContent() override;
    void prepareFrame() override;
    void finishFrame() override;
    bool clipsToWedge() override;
    bool drawsMirrorCopy() override;

    // What the tests set.
    bool answerClipsToWedge = true;
    bool answerDrawsMirrorCopy = true;
    int animatedRequestsInAdvance = 0;  // made by the next advance(), then reset
    void (*wedgeContent)() = nullptr;   // replaces the probe points when set
    unsigned int cardTexture = 0;       // when set, prepareFrame textures and blends as cards do
    bool cullsBackFaces = false;        // as the cereal-box scene does, for the frame

    // What the scene saw.
    double nowAtStart = -1.0;
    int clipsToWedgeAsked = 0;
    int drawsMirrorCopyAsked = 0;
};

// The inside point sits 5 degrees into the wedge (polar 275), at radius 2; the outside point
// at polar 90, which no turned or mirrored copy of the wedge contains.
constexpr double kInsidePointPolar = 275.0;
constexpr double kProbeRadius = 2.0;

Scene* makeProbeScene(Renderer* renderer);

// A counter that only moves when a test moves it, at 10 MHz as Windows reports it.
constexpr std::int64_t kFakeFrequency = 10000000;
extern std::int64_t& fakeCounter;
void advanceFakeClock(double seconds);

// The values the random generator hands out from now on: one value for every draw, or a
// sequence whose last value then repeats. tableEntryDraw(k) makes requestMirrorChange pick
// table entry k.
void forceRandomValue(int value);
void forceRandomSequence(std::initializer_list<int> values);
int tableEntryDraw(int k);
void forceTableEntry(int k);

// One replay of display list 1 as seen in GL feedback mode: the window positions of the
// probe points that survived clipping.
struct Replay {
    std::vector<double> polarAngles;  // degrees in [0, 360), about the viewport's centre
    int polygons = 0;
};
struct FeedbackFrame {
    std::vector<Replay> replays;
    int outlineSegments = 0;  // line tokens seen before the first replay
    int outlineSegmentsAfterReplay = 0;
};

// Every test gets a real square GL context, a fresh process-wide clock and transition, a
// fake counter and a forced random source, and a renderer driving a ProbeScene. The context
// is made once per program and shared: under Wine a new window and context take seconds.
class RendererTest : public ::testing::Test {
protected:
    static constexpr int kSize = 160;

    void SetUp() override;
    void TearDown() override;

    void setUpRenderer();
    ProbeScene& probe() { return *static_cast<ProbeScene*>(renderer.scene.get()); }

    // Runs f (which draws through the renderer) in feedback mode and parses what came back.
    template <typename F>
    FeedbackFrame captureFeedback(F f);
    FeedbackFrame parseFeedback(int valueCount) const;
    FeedbackFrame renderFeedbackFrame(bool useMirrors = true);
    // The replays that composing a wedge of this angle and count makes: every pass turned by
    // i × angle, its plain copy showing the inside point at 275 + i × angle and, when drawn,
    // its mirror copy at 265 + i × angle.
    static void expectReplays(const FeedbackFrame& frame, float angle, int wedgeCount,
                              bool mirrorCopies);
    void beginFeedback();
    int endFeedback();

    static GlTestContext& sharedContext();

    GlTestContext& context = sharedContext();
    Renderer renderer{makeProbeScene};
    bool rendererSetUp = false;
    std::vector<float> feedback;
};

template <typename F>
FeedbackFrame RendererTest::captureFeedback(F f) {
    beginFeedback();
    f();
    return parseFeedback(endFeedback());
}

// a − b reduced to (−180, 180].
double angleDifference(double a, double b);
