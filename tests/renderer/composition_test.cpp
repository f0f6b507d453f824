/*
 * Checks how the renderer turns one wedge of scene content into a whole kaleidoscope picture. The
 * composition tests capture the geometry sent to OpenGL and look at the polar angles, polygons and
 * outline segments of each replay, while the picture tests draw real frames and judge the pixels
 * read back. Both steer a probe scene, whose answers decide clipping and mirror copies and whose
 * counters add up over a test. The wedge starts at polar angle 270 degrees, straight down the
 * screen, and the sectors are counted from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/gl.h"
#include "tests/renderer/renderer_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class CompositionTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        setUpRenderer();
    }

    // As the frame does it: under the camera, with the wedge list compiled from the config.
    void compose(const MirrorConfig& config, bool mirrors) {
        // gluLookAt multiplies the current matrix instead of replacing it, so without this reset
        // the cameras of successive calls in one test would pile up.
        glLoadIdentity();
        gluLookAt(0.0, 0.0, 5.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        renderer.mirrorsOn = mirrors;
        // The list must come from the same config that is composed next, or the replayed content
        // would belong to a wedge of another angle.
        renderer.compileWedgeList(config);
        renderer.composeKaleidoscope(config);
    }
};

// The plain copy of pass i shows the inside point at 275 + i·a, the mirror copy at
// 265 + i·a; the last pass of the 15- and 23-wedge entries turns by exactly 360 degrees.
TEST_F(CompositionTest, EveryEntryReplaysTwicePerPassWithMirrorsOn) {
    // Passes step by two wedges and each gives two replays, so an odd wedge count rounds up: 15
    // wedges make 8 passes and 16 replays, 23 make 12 and 24.
    const std::size_t expectedReplays[kMirrorConfigCount] = {10, 12, 16, 16, 18, 20, 24};
    for (int k = 0; k < kMirrorConfigCount; ++k) {
        SCOPED_TRACE(testing::Message() << "entry " << k);
        const MirrorConfig& config = renderer.configs[k];
        const FeedbackFrame frame = captureFeedback([&] { compose(config, true); });
        EXPECT_EQ(frame.replays.size(), expectedReplays[k]);
        expectReplays(frame, config.wedgeAngle, config.wedgeCount, true);
        EXPECT_EQ(frame.outlineSegments + frame.outlineSegmentsAfterReplay, 0);
        // HasFailure guards the indexing below: if expectReplays has already complained, the
        // replays or their points may not be there to read.
        if (config.wedgeCount % 2 == 1 && !HasFailure()) {
            // Replays come in pairs, plain copy first, so the last pass starts two from the end:
            // index 14 of 16.
            const std::size_t last = frame.replays.size() - 2;
            // The wedge angle is stored as a float, so the product is formed in double and rounded
            // once; it has to come out as exactly 360, or the last pass would not fall back on the
            // first.
            EXPECT_EQ(static_cast<float>(static_cast<double>(config.wedgeCount - 1) *
                                         static_cast<double>(config.wedgeAngle)),
                      360.0f);
            EXPECT_NEAR(angleDifference(frame.replays[last].polarAngles[0],
                                        frame.replays[0].polarAngles[0]),
                        0.0, 1e-3);
            EXPECT_NEAR(angleDifference(frame.replays[last + 1].polarAngles[0],
                                        frame.replays[1].polarAngles[0]),
                        0.0, 1e-3);
        }
    }
}

TEST_F(CompositionTest, TransitionalAngleOf25DegreesMakesEightPassesOverlappingTheFirst) {
    MirrorConfig config;
    // 360 / 25 is 14.4, so no whole number of wedges fills the circle; the 15 expected here
    // overlap instead of leaving a gap.
    Renderer::buildMirrorConfig(config, 25.0f);
    const FeedbackFrame frame = captureFeedback([&] { compose(config, true); });
    expectReplays(frame, 25.0f, 15, true);
    ASSERT_FALSE(HasFailure());
    // The last pass turns by 350 degrees: it lies 10 degrees short of the first, over sector −1.
    ASSERT_EQ(frame.replays.size(), 16u);
    // Replay 14 is the plain copy of the last pass: 275 + 14 · 25 = 625, which is 265 after taking
    // off a full turn.
    EXPECT_NEAR(angleDifference(frame.replays[14].polarAngles[0], 265.0), 0.0, 0.05);
}

TEST_F(CompositionTest, MirrorsOffDrawsTheOutlineThenOnePlainUnclippedReplay) {
    const FeedbackFrame frame = captureFeedback([&] { compose(renderer.configs[0], false); });
    EXPECT_EQ(frame.outlineSegments, 3);
    EXPECT_EQ(frame.outlineSegmentsAfterReplay, 0);
    ASSERT_EQ(frame.replays.size(), 1u);
    // Unclipped: the point outside the wedge shows too, unturned.
    ASSERT_EQ(frame.replays[0].polarAngles.size(), 2u);
    EXPECT_NEAR(angleDifference(frame.replays[0].polarAngles[0], kInsidePointPolar), 0.0, 0.05);
    EXPECT_NEAR(angleDifference(frame.replays[0].polarAngles[1], 90.0), 0.0, 0.05);
    // The scene is asked about clipping even with the mirrors off, though the replay is not
    // clipped; the question about mirror copies is not put at all.
    EXPECT_EQ(probe().clipsToWedgeAsked, 1);
    EXPECT_EQ(probe().drawsMirrorCopyAsked, 0);
}

TEST_F(CompositionTest, SceneAnswersDecideClippingAndMirrorCopies) {
    const MirrorConfig& config = renderer.configs[0];

    probe().answerDrawsMirrorCopy = false;
    FeedbackFrame frame = captureFeedback([&] { compose(config, true); });
    expectReplays(frame, config.wedgeAngle, config.wedgeCount, false);
    // The mirror question is put once per pass, five times for ten wedges, but the clip question
    // once per composition. The counters are not reset between the two captures, so the second
    // round expects 10 and 2.
    EXPECT_EQ(probe().drawsMirrorCopyAsked, 5);
    EXPECT_EQ(probe().clipsToWedgeAsked, 1);

    // Refusing the clip draws the whole content in every replay, both points each time.
    probe().answerDrawsMirrorCopy = true;
    probe().answerClipsToWedge = false;
    frame = captureFeedback([&] { compose(config, true); });
    ASSERT_EQ(frame.replays.size(), 10u);
    for (const Replay& replay : frame.replays) EXPECT_EQ(replay.polarAngles.size(), 2u);
    EXPECT_EQ(probe().clipsToWedgeAsked, 2);
    EXPECT_EQ(probe().drawsMirrorCopyAsked, 10);
}

// Goes through the renderer's whole frame instead of compose(), so it also covers the frame's own
// handling of mirrorsOn, the camera and the list.
TEST_F(CompositionTest, FrameRunsTheWholeSequenceWithMirrorsOnAndOff) {
    advanceFakeClock(0.1);
    FeedbackFrame frame = renderFeedbackFrame(false);
    EXPECT_FALSE(renderer.mirrorsOn);
    EXPECT_EQ(frame.outlineSegments, 3);
    EXPECT_EQ(frame.replays.size(), 1u);

    frame = renderFeedbackFrame(true);
    EXPECT_TRUE(renderer.mirrorsOn);
    expectReplays(frame, 36.0f, 10, true);
    EXPECT_EQ(probe().clipsToWedgeAsked, 2);
}

// A small triangle inside the wedge, wound counter-clockwise or clockwise as seen from the
// camera.
void drawTriangle(bool counterClockwise) {
    // The camera looks down from positive z, so winding can be read off x and y. From the first
    // vertex the edges are (0.3, -0.5) and (0.2, 0.5), whose cross product 0.15 + 0.10 is
    // positive: counter-clockwise. Swapping the last two vertices flips the sign.
    glBegin(GL_TRIANGLES);
    glVertex3f(0.3f, -2.0f, 0.0f);
    if (counterClockwise) {
        glVertex3f(0.6f, -2.5f, 0.0f);
        glVertex3f(0.5f, -1.5f, 0.0f);
    } else {
        glVertex3f(0.5f, -1.5f, 0.0f);
        glVertex3f(0.6f, -2.5f, 0.0f);
    }
    glEnd();
}

void drawFacingTriangle() {
    // The marker enters the feedback buffer whether or not the triangle after it is culled, so a
    // replay with no polygon left still leaves a trace.
    glPassThrough(1.0f);
    drawTriangle(true);
}
void drawAwayTriangle() {
    glPassThrough(1.0f);
    drawTriangle(false);
}

// The mirror copy is drawn with a clockwise front face, so back-face culling removes the
// same faces in the mirror copy as in the plain one.
TEST_F(CompositionTest, BackFaceCullingKeepsTheSameFacesInBothCopies) {
    probe().cullsBackFaces = true;
    for (const bool counterClockwise : {true, false}) {
        SCOPED_TRACE(counterClockwise ? "facing the camera" : "facing away");
        probe().wedgeContent = counterClockwise ? drawFacingTriangle : drawAwayTriangle;
        const FeedbackFrame frame = captureFeedback([&] { compose(renderer.configs[1], true); });
        // Twelve replays are expected for both windings; only the polygons inside them may vanish.
        ASSERT_EQ(frame.replays.size(), 12u);
        for (std::size_t r = 0; r < frame.replays.size(); ++r) {
            EXPECT_EQ(frame.replays[r].polygons, counterClockwise ? 1 : 0) << "replay " << r;
        }
    }
}

// Sets the matrix and the state by hand instead of through compose(), so that the starting point
// is one composition would not produce by itself. The cases mix mirrors, clipping and mirror
// copies, since each combination may take another way through the code that has to restore the
// state.
TEST_F(CompositionTest, LeavesClipPlanesOffFrontFaceCcwAndTheMatrixAsItFoundIt) {
    const struct {
        bool mirrors;
        bool clips;
        bool mirrorCopies;
        int entry;
    } cases[] = {{true, true, true, 0},  {true, true, true, 6},  {false, true, true, 0},
                 {true, false, true, 2}, {true, true, false, 3}, {false, false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirrors " << c.mirrors << ", clips " << c.clips
                                        << ", mirror copies " << c.mirrorCopies);
        probe().answerClipsToWedge = c.clips;
        probe().answerDrawsMirrorCopy = c.mirrorCopies;

        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // An offset and a skewed rotation make a matrix that resetting to the identity or
        // reloading the camera would not bring back.
        glTranslatef(0.25f, -0.5f, -1.0f);
        glRotatef(17.0f, 0.3f, 0.4f, 0.5f);
        GLfloat before[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        // The depth shows an unbalanced push or pop, which the matrix comparison alone could miss.
        GLint depthBefore = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
        // Whatever the state was, composition leaves it the same way.
        glFrontFace(GL_CW);
        // The planes start enabled and the front face clockwise, the opposite of what is checked
        // afterwards, so code that merely leaves them alone fails, also in the cases that do not
        // clip.
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_CLIP_PLANE1);

        renderer.mirrorsOn = c.mirrors;
        renderer.compileWedgeList(renderer.configs[c.entry]);
        renderer.composeKaleidoscope(renderer.configs[c.entry]);

        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
        GLint frontFace = 0;
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, GL_CCW);
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
        GLint depthAfter = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(depthAfter, depthBefore);
        GLfloat after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        // Compared exactly, without a tolerance: undoing a rotation by turning back would leave
        // rounding errors, so the saved matrix itself has to return.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << "element " << i;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Pictures, read back from the colour buffer.

struct Rgb {
    int r, g, b;
};

// A square picture of four bytes per pixel. Rows count upwards, as in OpenGL window coordinates,
// so positions from gluProject and angles from atan2 can be used on it directly.
class Picture {
public:
    Picture(std::vector<unsigned char> pixels, int size)
        : pixels_(std::move(pixels)), size_(size) {}

    // There is no bounds check, so callers keep x and y within 0 and size - 1. In a picture 4
    // pixels wide, (1, 2) starts at byte (2 · 4 + 1) · 4 = 36; the fourth byte, alpha, is left
    // out.
    Rgb at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * size_ + x) * 4);
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The threshold separates the shapes from a dark background: the yellow triangle sums to about
    // 459 and the blue one to about 357.
    bool lit(int x, int y) const {
        const Rgb c = at(x, y);
        return c.r + c.g + c.b > 60;
    }
    // A matching colour within one pixel of (x, y), to allow for rasterisation.
    bool matchesNear(double x, double y, Rgb want) const {
        // floor, unlike a plain cast, takes -0.3 to -1 and not to 0. A position of 10.9 gives 10,
        // and the ring of neighbours then still reaches pixel 11.
        const int cx = static_cast<int>(std::floor(x));
        const int cy = static_cast<int>(std::floor(y));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = cx + dx;
                const int py = cy + dy;
                // Neighbours beyond the border are passed over; a position with all nine outside
                // ends as no match.
                if (px < 0 || py < 0 || px >= size_ || py >= size_) continue;
                const Rgb c = at(px, py);
                if (std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) <=
                    24) {
                    return true;
                }
            }
        }
        return false;
    }
    int size() const { return size_; }

private:
    std::vector<unsigned char> pixels_;
    int size_;
};

// Two solid triangles, different in colour and shape, each reaching across one edge of the
// wedge so that only the clipping keeps them out of the neighbouring sectors. They are laid
// out in fractions of the wedge angle, so that they stay lopsided in every wedge.
double shapeWedgeAngle = 36.0;

// The drawing function takes no argument, so the wedge angle reaches it through shapeWedgeAngle,
// which the symmetry test sets before each frame.
void drawAsymmetricShape() {
    const auto vertex = [](double radius, double wedgeFraction) {
        // Fraction 0 is the wedge's first edge and 1 its second. With 36 degrees, -0.3 lies at
        // 259.2 and 1.4 at 320.4, both outside the wedge from 270 to 306.
        const double a = (270.0 + wedgeFraction * shapeWedgeAngle) * kPi / 180.0;
        glVertex3f(static_cast<float>(radius * std::cos(a)),
                   static_cast<float>(radius * std::sin(a)), 0.0f);
    };
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.8f, 0.0f);
    vertex(1.2, -0.3);
    vertex(4.5, 0.15);
    vertex(3.0, 0.55);
    glColor3f(0.0f, 0.4f, 1.0f);
    vertex(2.0, 0.8);
    vertex(5.0, 1.4);
    vertex(4.0, 0.65);
    glEnd();
}

// mismatched is judged as a share of compared, while lit shows that there was a picture to compare
// at all, since a black one would have no mismatches.
struct SymmetryScore {
    int compared = 0;
    int mismatched = 0;
    int lit = 0;
};

// Takes every lit pixel of sector j to the neighbouring sector j − 1, either mirrored in
// their common boundary or merely turned back by one wedge, and counts where the colour
// there differs. Pixels near a boundary or the centre are left out.
SymmetryScore scoreAgainstNeighbour(const Picture& picture, double wedgeAngle, bool mirrored) {
    SymmetryScore score;
    const double centre = picture.size() / 2.0;
    for (int y = 0; y < picture.size(); ++y) {
        for (int x = 0; x < picture.size(); ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            const double radius = std::hypot(dx, dy);
            if (radius < 4.0) continue;
            double phi = std::atan2(dy, dx) * 180.0 / kPi - 270.0;
            // atan2 less 270 lies between -450 and -90; adding two turns makes it positive, so
            // fmod gives an angle from 0 up to 360.
            phi = std::fmod(phi + 720.0, 360.0);
            const double sector = std::floor(phi / wedgeAngle);
            const double fromEdge = (phi - sector * wedgeAngle) * kPi / 180.0;
            const double toEdge = ((sector + 1.0) * wedgeAngle - phi) * kPi / 180.0;
            // Radius times sine is the distance to the nearer boundary in pixels. At radius 20 and
            // 5 degrees from the edge it is about 1.7, so that pixel is left out.
            if (radius * std::sin(std::min(fromEdge, toEdge)) < 2.0) continue;
            if (!picture.lit(x, y)) continue;
            ++score.lit;
            // The common boundary lies at sector · wedgeAngle. With 36 degrees, a pixel at 80 is
            // in sector 2, whose boundary is 72: mirrored it goes to 64, turned back to 44. A
            // negative result from sector 0 does no harm, as sine and cosine repeat.
            const double image = mirrored ? 2.0 * sector * wedgeAngle - phi : phi - wedgeAngle;
            const double a = (image + 270.0) * kPi / 180.0;
            // Taking off the half added for the pixel's centre turns the position back into a
            // pixel index.
            const double ix = centre + radius * std::cos(a) - 0.5;
            const double iy = centre + radius * std::sin(a) - 0.5;
            ++score.compared;
            if (!picture.matchesNear(ix, iy, picture.at(x, y))) ++score.mismatched;
        }
    }
    return score;
}

void drawNothing() {}

class PictureTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        setUpRenderer();
    }

    Picture frame(bool mirrors) {
        advanceFakeClock(0.02);
        renderer.renderFrame(mirrors);
        // Waits until the drawing is done before the pixels are read.
        glFinish();
        return Picture(context.readPixels(), kSize);
    }
};

TEST_F(PictureTest, MirroredPictureIsSymmetricAboutEveryWedgeBoundary) {
    probe().wedgeContent = drawAsymmetricShape;
    for (int k = 0; k < kMirrorConfigCount; ++k) {
        SCOPED_TRACE(testing::Message() << "entry " << k);
        renderer.currentConfig = &renderer.configs[k];
        shapeWedgeAngle = renderer.configs[k].wedgeAngle;
        const Picture picture = frame(true);
        const double a = renderer.configs[k].wedgeAngle;

        const SymmetryScore mirrored = scoreAgainstNeighbour(picture, a, true);
        // Without this lower limit a black picture would pass the mismatch check below, with 0 of
        // 0.
        EXPECT_GT(mirrored.lit, kSize * kSize / 8);
        EXPECT_LE(mirrored.mismatched, mirrored.compared / 200)
            << mirrored.mismatched << " of " << mirrored.compared;
        // The same comparison without the reflection fails: the shape is not symmetric.
        const SymmetryScore turned = scoreAgainstNeighbour(picture, a, false);
        // Shows that the measure can fail: if the shape were symmetric within its wedge, a picture
        // without reflections would pass too.
        EXPECT_GT(turned.mismatched, turned.compared / 5);
    }
}

TEST_F(PictureTest, RefusedMirrorCopiesLeaveEverySecondSectorEmpty) {
    probe().wedgeContent = drawAsymmetricShape;
    probe().answerDrawsMirrorCopy = false;
    const Picture picture = frame(true);
    const double centre = kSize / 2.0;
    int litInPlainSectors = 0;
    int litInMirrorSectors = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!picture.lit(x, y)) continue;
            // Adding 90 is the same as taking off 270, so the angle again counts from the wedge's
            // first edge, and the extra 720 keeps it positive.
            const double phi = std::fmod(
                std::atan2(y + 0.5 - centre, x + 0.5 - centre) * 180.0 / kPi + 90.0 + 720.0, 360.0);
            const double within = std::fmod(phi, 36.0);
            // A degree on each side of a boundary is ignored, where rounding could put a pixel in
            // the wrong sector. Beyond that, 80 / 36 gives sector 2, even and plain, and 40 / 36
            // gives sector 1, a mirror sector.
            if (within < 1.0 || within > 35.0) continue;
            (static_cast<int>(phi / 36.0) % 2 == 0 ? litInPlainSectors : litInMirrorSectors)++;
        }
    }
    EXPECT_GT(litInPlainSectors, kSize * kSize / 16);
    EXPECT_EQ(litInMirrorSectors, 0);
}

Scene* makeNoScene(Renderer*) {
    return nullptr;
}

// Without a scene (its allocation failed) the renderer still runs, showing a cleared screen.
TEST_F(PictureTest, WithoutASceneFramesShowTheClearedScreen) {
    Renderer bare(makeNoScene);
    bare.setUp(kSize, kSize);
    // Set after setUp, so a clear colour chosen there cannot replace it; green also differs from
    // OpenGL's default black.
    glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    for (bool mirrors : {true, false}) {
        advanceFakeClock(0.02);
        bare.renderFrame(mirrors);
    }
    glFinish();
    const Picture picture(context.readPixels(), kSize);
    int cleared = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = picture.at(x, y);
            // Half intensity is 127.5 in a byte and may be stored as 127 or 128, hence the
            // tolerance of one.
            cleared += c.r == 0 && std::abs(c.g - 128) <= 1 && c.b == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(cleared, kSize * kSize);
    // The clock has to run on even with no scene to draw.
    EXPECT_GT(bare.now, 0.0);
    bare.tearDown();
}

bool isOutlineRed(Rgb c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}

// Also under the state the cards leave: texturing on with a fully transparent texel, and
// blending, which would hide a line drawn in that state.
TEST_F(PictureTest, MirrorsOffOutlinesTheWedgeInRed) {
    // With no content in the wedge, the red found below can only be compared with the outline.
    probe().wedgeContent = drawNothing;
    const MirrorConfig& config = renderer.configs[0];
    GLuint clearTexture = 0;
    glGenTextures(1, &clearTexture);
    glBindTexture(GL_TEXTURE_2D, clearTexture);
    const unsigned char texel[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    for (const GLuint texture : {0u, clearTexture}) {
        SCOPED_TRACE(texture ? "textured and blended" : "plain state");
        probe().cardTexture = texture;
        const Picture picture = frame(false);

        // Where the triangle's edges fall on the screen, under the frame's own camera.
        GLdouble modelView[16];
        GLdouble projection[16];
        GLint viewport[4];
        // The matrices are read after the frame, which relies on composition leaving the camera's
        // matrix in place.
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const Vec3 corners[3] = {config.cornerA, config.cornerB, config.cornerC};
        for (int edge = 0; edge < 3; ++edge) {
            const Vec3& p = corners[edge];
            const Vec3& q = corners[(edge + 1) % 3];
            // Nine points per edge, from 0.1 to 0.9, stay clear of the corners. The limit of 0.95
            // keeps rounding in the repeated sum from adding or losing a point.
            for (double t = 0.1; t < 0.95; t += 0.1) {
                GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
                gluProject(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0.0, modelView, projection,
                           viewport, &wx, &wy, &wz);
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int x = static_cast<int>(wx) + dx;
                        const int y = static_cast<int>(wy) + dy;
                        found = isOutlineRed(picture.at(x, y));
                    }
                }
                EXPECT_TRUE(found) << "edge " << edge << " at " << t;
            }
        }

        // Nothing red away from the outline: only about as many red pixels as its perimeter.
        int red = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) red += isOutlineRed(picture.at(x, y)) ? 1 : 0;
        }
        // Half the screen spans 5.5 units in the plane z = 0, as the camera stands 5.5 away with a
        // field of view of 90 degrees.
        const double pixelsPerUnit = kSize / 2.0 / 5.5;
        const double perimeter = (4.0 + 4.0 + config.edgeLength) * pixelsPerUnit;
        // A line one pixel wide lights one pixel per step along its longer axis, so a slanted edge
        // counts for less than its length; the lower limit leaves room for that.
        EXPECT_GT(red, perimeter * 0.8);
        EXPECT_LT(red, perimeter * 1.6);

        int redWithMirrors = 0;
        // The same texture state is drawn again with mirrors on, where the outline must not
        // appear.
        const Picture mirrored = frame(true);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                redWithMirrors += isOutlineRed(mirrored.at(x, y)) ? 1 : 0;
        }
        EXPECT_EQ(redWithMirrors, 0);
    }
    glDeleteTextures(1, &clearTexture);
}

}  // namespace
