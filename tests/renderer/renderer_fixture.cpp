/*
 * Gives renderer tests a repeatable world: a clock and random source they control, a scene that
 * logs and draws known points, and a way to read back where those points landed. A test forces its
 * draws, calls setUpRenderer(), then renders between beginFeedback() and endFeedback();
 * parseFeedback() turns the returned values into replays that expectReplays() checks against the
 * wedge geometry. The GL context outlives the single test, so SetUp puts back the state that
 * earlier tests may have changed. TearDown removes the fake clock and random source, which are
 * process-wide.
 */
#include "tests/renderer/renderer_fixture.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/random.h"
#include "renderer/clock_state.h"
#include "renderer/gl.h"
#include "renderer/mirror_transition.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The value itself is skipped when parsing; the pass-through token alone marks the start of a
// replay.
constexpr float kReplayMarker = 1.0f;

void probeVertex(double polarDegrees) {
    const double radians = polarDegrees * kPi / 180.0;
    glVertex3f(static_cast<float>(kProbeRadius * std::cos(radians)),
               static_cast<float>(kProbeRadius * std::sin(radians)), 0.0f);
}

}  // namespace

// A second name for the fake clock's own count, so writing to it moves the clock.
std::int64_t& fakeCounter = fakeClockCount;

// Rounding to whole ticks keeps sums of advances exact: 0.016 s is 160000 ticks, whatever the
// product's last bits are.
void advanceFakeClock(double seconds) {
    fakeCounter +=
        static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kFakeFrequency)));
}

void forceRandomValue(int value) {
    forceRandomSequence({value});
}

void forceRandomSequence(std::initializer_list<int> values) {
    scripted_random::restart(values, scripted_random::After::lastValueRepeats);
}

// For k = 4 this is 9 × 32767 / 14 = 21064, which scaled to seven entries is about 4.5 and
// truncates to 4.
int tableEntryDraw(int k) {
    // The middle of the k-th seventh of the range, well away from the truncation edges.
    return (2 * k + 1) * platform::kRandomMax / 14;
}

void forceTableEntry(int k) {
    forceRandomValue(tableEntryDraw(k));
}

void ProbeScene::start() {
    nowAtStart = renderer->now;
}

// Counts down to 0, so the requests belong to one frame and later frames make none unless a test
// sets the number again.
void ProbeScene::advance() {
    for (; animatedRequestsInAdvance > 0; --animatedRequestsInAdvance) {
        renderer->requestMirrorChange(true);
    }
}

void ProbeScene::drawWedgeContent() {
    if (wedgeContent) {
        wedgeContent();
        return;
    }
    // The marker comes before the points so that a replay is still counted when clipping removes
    // both of them.
    glPassThrough(kReplayMarker);
    glBegin(GL_POINTS);
    probeVertex(kInsidePointPolar);
    probeVertex(90.0);
    glEnd();
}

void ProbeScene::prepareFrame() {
    if (cullsBackFaces) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    }
    if (cardTexture != 0) {
        glBindTexture(GL_TEXTURE_2D, cardTexture);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    }
}

// Switches off what prepareFrame may have switched on. No conditions are needed, since disabling a
// disabled capability does nothing in OpenGL.
void ProbeScene::finishFrame() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

bool ProbeScene::clipsToWedge() {
    ++clipsToWedgeAsked;
    return answerClipsToWedge;
}

bool ProbeScene::drawsMirrorCopy() {
    ++drawsMirrorCopyAsked;
    return answerDrawsMirrorCopy;
}

// The renderer keeps the result in its scene pointer, which probe() casts to ProbeScene without a
// check; a fixture renderer must therefore be built with this factory.
Scene* makeProbeScene(Renderer* renderer) {
    return new ProbeScene(renderer);
}

// fmod keeps the sign of a − b and leaves it within (−360, 360), so one correction is enough. For
// 5 and 355 it gives −350, then 10; a difference of −180 becomes 180.
double angleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    return d;
}

GlTestContext& RendererTest::sharedContext() {
    // Never destroyed: it lives as long as the test program. A failed create leaves its
    // width 0, which every test's SetUp reports.
    static GlTestContext* shared = [] {
        auto* made = new GlTestContext;
        made->create(kSize, kSize);
        return made;
    }();
    return *shared;
}

void RendererTest::SetUp() {
    // A failure here ends SetUp and the test body is skipped, but TearDown still runs.
    ASSERT_EQ(context.width(), kSize) << "no GL context";
    // What earlier tests may have left in the shared context.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glFrontFace(GL_CCW);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    clockState = ClockState{};
    mirrorTransition = MirrorTransition{};
    transitionalConfig = MirrorConfig{};
    fakeCounter = 987654321;  // the origin need not be zero
    installFakeClock(kFakeFrequency);
    forceTableEntry(0);
    platform::setRandomSource(scripted_random::next);
    feedback.assign(1 << 14, 0.0f);
}

// rendererSetUp guards against tearing down a renderer that was never set up, as when SetUp failed
// or a test didn't need one. A null random source brings back the built-in generator.
void RendererTest::TearDown() {
    if (rendererSetUp) renderer.tearDown();
    removeFakeClock();
    platform::setRandomSource(nullptr);
}

// Left for the tests to call, because setUp draws the first table entry and a test may want to
// force that draw beforehand.
void RendererTest::setUpRenderer() {
    renderer.setUp(kSize, kSize);
    rendererSetUp = true;
}

// The buffer must be handed over before feedback mode starts, and must not be resized until
// endFeedback(), as GL writes straight into it. GL_2D yields window x and y for each vertex.
void RendererTest::beginFeedback() {
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
    glRenderMode(GL_FEEDBACK);
}

// Leaving feedback mode returns how many values were written, or a negative number if the buffer
// was too small.
int RendererTest::endFeedback() {
    return glRenderMode(GL_RENDER);
}

// Walks the tokens in order, and each case has to step over exactly its own values or the next one
// is misread. Overflow is reported and then parsed as an empty frame.
FeedbackFrame RendererTest::parseFeedback(int valueCount) const {
    FeedbackFrame frame;
    EXPECT_GE(valueCount, 0) << "feedback buffer overflowed";
    const auto count = static_cast<std::size_t>(valueCount < 0 ? 0 : valueCount);
    const double centre = kSize / 2.0;
    std::size_t at = 0;
    while (at < count) {
        const auto token = static_cast<GLenum>(feedback[at++]);
        switch (token) {
            case GL_PASS_THROUGH_TOKEN:
                ++at;
                frame.replays.emplace_back();
                break;
            case GL_POINT_TOKEN: {
                const double x = feedback[at] - centre;
                const double y = feedback[at + 1] - centre;
                at += 2;
                double polar = std::atan2(y, x) * 180.0 / kPi;
                // atan2 answers in (−180, 180]; a point straight below the centre gives −90 and
                // becomes 270.
                if (polar < 0.0) polar += 360.0;
                if (frame.replays.empty()) {
                    ADD_FAILURE() << "a point outside any replay";
                } else {
                    frame.replays.back().polarAngles.push_back(polar);
                }
                break;
            }
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                at += 4;
                if (frame.replays.empty()) {
                    ++frame.outlineSegments;
                } else {
                    ++frame.outlineSegmentsAfterReplay;
                }
                break;
            case GL_POLYGON_TOKEN:
                // A polygon starts with its vertex count, followed by two values per vertex: 7
                // values in total for a triangle.
                at += 1 + 2 * static_cast<std::size_t>(feedback[at]);
                if (frame.replays.empty()) {
                    ADD_FAILURE() << "a polygon outside any replay";
                } else {
                    ++frame.replays.back().polygons;
                }
                break;
            default:
                ADD_FAILURE() << "unexpected feedback token " << token;
                // The length of an unknown token is unknown too, so nothing after it could be read
                // reliably.
                return frame;
        }
    }
    return frame;
}

FeedbackFrame RendererTest::renderFeedbackFrame(bool useMirrors) {
    return captureFeedback([&] { renderer.renderFrame(useMirrors); });
}

void RendererTest::expectReplays(const FeedbackFrame& frame, float angle, int wedgeCount,
                                 bool mirrorCopies) {
    // A pass covers two neighbouring wedges, and an odd count is rounded up: 13 wedges need 7
    // passes, or 14 replays with mirror copies.
    const int passes = (wedgeCount + 1) / 2;
    const std::size_t perPass = mirrorCopies ? 2u : 1u;
    ASSERT_EQ(frame.replays.size(), static_cast<std::size_t>(passes) * perPass)
        << "angle " << angle << ", count " << wedgeCount;
    for (std::size_t r = 0; r < frame.replays.size(); ++r) {
        const Replay& replay = frame.replays[r];
        const bool mirror = mirrorCopies && r % 2 == 1;
        // With mirror copies, replay 5 belongs to pass 2 and is turned by 4 × angle, which is 144
        // degrees for a 36-degree wedge.
        const double turn = static_cast<double>(2 * (r / perPass)) * static_cast<double>(angle);
        // 265 is 275 mirrored in the wedge's first edge at 270. The sum may exceed 360, which
        // angleDifference evens out.
        const double expected = (mirror ? 265.0 : kInsidePointPolar) + turn;
        ASSERT_EQ(replay.polarAngles.size(), 1u)
            << "replay " << r << ": the outside point must be clipped";
        EXPECT_NEAR(angleDifference(replay.polarAngles[0], expected), 0.0, 0.05)
            << "replay " << r << (mirror ? " (mirror)" : " (plain)");
    }
}
