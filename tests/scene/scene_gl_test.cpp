#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/resource_overrides.h"
#include "renderer/clock_state.h"
#include "renderer/gl.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/mirror_symmetry.h"

namespace {

constexpr int kSide = 64;

GLint integerState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The renderer's view for a square window: 90° field, the eye at 5.5 on the z axis.
void setRendererView() {
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, 1.0, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 5.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

class SceneGlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context.create(kSide, kSide)); }

    GlTestContext context;
    UnsetRenderer rig;
};

}  // namespace

TEST_F(SceneGlTest, PrepareFrameLeavesTheCardStateAndFinishFrameClearsIt) {
    scripted_random::Scope random;
    CerealScene scene(&rig.renderer);
    scene.start();
    setRendererView();
    // What the renderer's set-up leaves before the first frame.
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLfloat before[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const GLint depthBefore = integerState(GL_MODELVIEW_STACK_DEPTH);

    scene.prepareFrame();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integerState(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_NE(scene.atlas->textureName, 0u);
    EXPECT_EQ(static_cast<GLuint>(integerState(GL_TEXTURE_BINDING_2D)), scene.atlas->textureName);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integerState(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(integerState(GL_MODELVIEW_STACK_DEPTH), depthBefore);
    GLfloat after[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;

    scene.finishFrame();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneGlTest, FailedAtlasLoadLeavesWhiteCardsOverTheBackground) {
    const platform::ResourceOverride hidden[] = {{"JPEG_CEREAL_MASK", {nullptr, 0}}};
    platform::setResourceOverrides(hidden, 1);
    scripted_random::Scope random;
    CerealScene scene(&rig.renderer);
    scene.start();
    platform::setResourceOverrides(nullptr, 0);
    ASSERT_NE(scene.atlas, nullptr);
    EXPECT_EQ(scene.atlas->textureName, 0u);

    setRendererView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Card& card = scene.cards[0];
    card.position = Vec3(0.0f, 0.0f, 0.0f);
    card.angle = 0.0f;
    card.scale = 1.0f;
    scene.prepareFrame();
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0);
    card.draw();
    scene.finishFrame();
    glFinish();
    const std::vector<unsigned char> pixels = context.readPixels();
    const auto at = [&pixels](int column, int row) {
        return &pixels[static_cast<std::size_t>((row * kSide + column) * 4)];
    };
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(at(kSide / 2, kSide / 2)[channel], 255) << channel;
    }
    // Beside the card the background still shows: at 0 its bottom edge is nearly green.
    EXPECT_LT(at(kSide / 2, 2)[0], 100);
    EXPECT_GT(at(kSide / 2, 2)[1], 150);
}

TEST_F(SceneGlTest, BackgroundShowsItsGradientAtAKnownTime) {
    struct Case {
        double now;
        bool alongX;                    // turned a quarter: the grey edge on the left
        double grey, red, green, blue;  // the two edges' colours, in levels of 255
    };
    const Case cases[] = {{0.0, false, 63.76, 17.09, 237.92, 127.5},
                          {11.25, true, 0.39, 22.36, 117.60, 242.54}};
    scripted_random::Scope random;
    CerealScene scene(&rig.renderer);
    scene.start();
    for (const Case& c : cases) {
        setRendererView();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.renderer.now = c.now;
        scene.prepareFrame();
        scene.finishFrame();
        glFinish();
        const std::vector<unsigned char> pixels = context.readPixels();

        for (int along : {0, 20, 31, 45, 63}) {
            for (int across : {2, 32, 61}) {
                // Pixel centres span ±15.5 units at the quad's distance; the quad spans ±32.
                const double position = ((along + 0.5) / (kSide / 2) - 1.0) * 15.5;
                // From the grey edge: top (y = 32) unturned, left (x = −32) turned.
                const double fromGrey =
                    c.alongX ? (position + 32.0) / 64.0 : (32.0 - position) / 64.0;
                const int column = c.alongX ? along : across;
                const int row = c.alongX ? across : along;  // rows from the bottom
                const unsigned char* pixel =
                    &pixels[static_cast<std::size_t>((row * kSide + column) * 4)];
                const double expected[3] = {c.grey + fromGrey * (c.red - c.grey),
                                            c.grey + fromGrey * (c.green - c.grey),
                                            c.grey + fromGrey * (c.blue - c.grey)};
                for (int channel = 0; channel < 3; ++channel) {
                    EXPECT_NEAR(pixel[channel], expected[channel], 2.5)
                        << "now " << c.now << " column " << column << " row " << row << " channel "
                        << channel;
                }
            }
        }
    }
}

namespace {

std::int64_t& fakeCounter = fakeClockCount;

// A renderer made next starts its clock afresh on the hand-moved counter, at 5000 of 1000 a
// second, with no mirror change running.
void startFromCleanClock() {
    installFakeClock(1000);
    clockState = ClockState{};
    mirrorTransition = MirrorTransition{};
    fakeCounter = 5000;
}

// Pixels of the square RGBA picture whose mirror image across the vertical centre line differs
// by more than a few levels.
double asymmetricShare(const std::vector<unsigned char>& pixels, int side) {
    return mirrorMismatch(side, side, 12, 0.0, [&](int x, int y, int channel) {
        return static_cast<int>(pixels[static_cast<std::size_t>((y * side + x) * 4 + channel)]);
    });
}

}  // namespace

TEST(WholeFrame, RealSceneThroughTheRendererIsMirrorSymmetric) {
    constexpr int side = 128;
    for (int entry : {0, 6}) {
        GlTestContext context;
        ASSERT_TRUE(context.create(side, side));
        // A pseudo-random run kept at or above 0.1, so no segment asks for other mirrors.
        scripted_random::Scope calm({}, scripted_random::After::pseudoRandomRun, 99u, 3277);
        startFromCleanClock();

        Renderer renderer(createScene);
        renderer.setUp(side, side);
        renderer.currentConfig = &renderer.configs[entry];
        // 45 s of half-second frames: cards wrap and respawn, and at 45 s the background has
        // turned a whole number of times, so it is symmetric too.
        for (int frame = 1; frame <= 90; ++frame) {
            fakeCounter = 5000 + frame * 500;
            renderer.renderFrame(true);
        }
        glFinish();
        EXPECT_NEAR(renderer.now, 45.0, 1e-5);
        EXPECT_EQ(renderer.currentConfig, &renderer.configs[entry]);
        const std::vector<unsigned char> mirrored = context.readPixels();
        EXPECT_LT(asymmetricShare(mirrored, side), 0.01) << "entry " << entry;

        // The same moment without mirrors shows one unclipped wedge: far from symmetric.
        renderer.renderFrame(false);
        glFinish();
        EXPECT_GT(asymmetricShare(context.readPixels(), side), 0.05) << "entry " << entry;

        renderer.tearDown();
        removeFakeClock();
    }
}

namespace {

constexpr unsigned char kClearColour[3] = {248, 222, 217};

// Pixels of the lower-left width × height area of a buffer `stride` pixels wide that show the
// clear colour, that is, where nothing was drawn.
int clearColourPixels(const std::vector<unsigned char>& pixels, int stride, int width, int height) {
    int found = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned char* pixel =
                &pixels[static_cast<std::size_t>((row * stride + column) * 4)];
            if (pixel[0] == kClearColour[0] && pixel[1] == kClearColour[1] &&
                pixel[2] == kClearColour[2]) {
                ++found;
            }
        }
    }
    return found;
}

}  // namespace

TEST(BackgroundExtent, KeepsThirtyTwoUpToAnAspectOfOnePointEight) {
    const int sizes[][2] = {{1, 1}, {4, 3},       {16, 10}, {16, 9}, {1920, 1080},
                            {9, 5}, {1080, 1920}, {100, 0}, {0, 0}};
    for (const auto& size : sizes) {
        EXPECT_EQ(backgroundHalfExtent(size[0], size[1]), 32.0f) << size[0] << "x" << size[1];
    }
}

TEST(BackgroundExtent, ReachesTheCornersOfWiderWindowsWithoutOvershooting) {
    const int sizes[][2] = {{1801, 1000}, {2560, 1080}, {3440, 1440}, {3840, 1080}, {5760, 1080}};
    float previous = 32.0f;
    for (const auto& size : sizes) {
        const double aspect = static_cast<double>(size[0]) / size[1];
        const double cornerRadius = 15.5 * std::sqrt(1.0 + aspect * aspect);
        const float extent = backgroundHalfExtent(size[0], size[1]);
        EXPECT_GT(extent, cornerRadius * 1.002) << size[0] << "x" << size[1];
        EXPECT_LT(extent, cornerRadius * 1.01) << size[0] << "x" << size[1];
        EXPECT_GT(extent, previous) << size[0] << "x" << size[1];
        previous = extent;
    }
    // Just past 1.8 it has grown by no more than the aspect has: no step at the threshold.
    EXPECT_NEAR(backgroundHalfExtent(18001, 10000), 32.0f, 2e-3f);
}

// Screenshots of the background alone, through the renderer's own view for each size, while it
// turns through a quarter turn: the clear colour must show nowhere, least of all in the corners
// that a quad of fixed size leaves bare on wide screens.
TEST(WholeFrame, BackgroundCoversWideWindowsAtEveryTurn) {
    constexpr int bufferWidth = 512;
    constexpr int bufferHeight = 144;
    GlTestContext context;
    ASSERT_TRUE(context.create(bufferWidth, bufferHeight));
    scripted_random::Scope random;
    UnsetRenderer rig;
    CerealScene scene(&rig.renderer);
    scene.start();

    const int widths[] = {336, 512};  // 21:9 and 32:9 at 144 rows
    for (int width : widths) {
        // The scene reads the size each frame, so one scene follows the reshapes.
        rig.renderer.reshape(width, bufferHeight);
        for (double degrees : {0.0, 22.5, 45.0, 67.5}) {
            rig.renderer.now = degrees / 8.0;
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLoadIdentity();
            gluLookAt(0.0, 0.0, 5.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
            scene.prepareFrame();
            scene.finishFrame();
            glFinish();
            EXPECT_EQ(clearColourPixels(context.readPixels(), bufferWidth, width, bufferHeight), 0)
                << width << "x" << bufferHeight << " turned " << degrees << " degrees";
        }
    }
}

namespace {

// Fixed-seed frames of the real scene through the renderer, 1.7 s apart so cards wrap and
// respawn between them, each read back after beforeFrame has run before it. The pseudo-random
// run stays at or above 0.1, so no segment asks for other mirrors.
std::vector<std::vector<unsigned char>> seededFrames(const GlTestContext& context, int width,
                                                     int height, SceneFactory factory,
                                                     void (*beforeFrame)()) {
    constexpr int frameCount = 12;
    scripted_random::Scope calm({}, scripted_random::After::pseudoRandomRun, 99u, 3277);
    startFromCleanClock();
    std::vector<std::vector<unsigned char>> frames;
    Renderer renderer(factory);
    renderer.setUp(width, height);
    for (int frame = 1; frame <= frameCount; ++frame) {
        fakeCounter = 5000 + frame * 1700;
        beforeFrame();
        renderer.renderFrame(true);
        glFinish();
        frames.push_back(context.readPixels());
    }
    renderer.tearDown();
    removeFakeClock();
    return frames;
}

void clearDepthToOne() {
    glClear(GL_DEPTH_BUFFER_BIT);
}

// 0 fails every depth test with GL_LEQUAL.
void poisonDepth() {
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
}

void leaveBuffersAlone() {}

// The cards drawn as the texel times their colour.
class ModulatedCardScene : public CerealScene {
public:
    using CerealScene::CerealScene;
    void prepareFrame() override {
        CerealScene::prepareFrame();
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    }
};

// The cards blended everywhere, their fully transparent texels too.
class BlendEverywhereScene : public CerealScene {
public:
    using CerealScene::CerealScene;
    void prepareFrame() override {
        CerealScene::prepareFrame();
        glDisable(GL_ALPHA_TEST);
    }
};

template <typename S>
Scene* createReferenceScene(Renderer* renderer) {
    return new S(renderer);
}

void expectSameFrames(const std::vector<std::vector<unsigned char>>& expected,
                      const std::vector<std::vector<unsigned char>>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        EXPECT_TRUE(actual[frame] == expected[frame]) << "frame " << frame + 1;
    }
    // The frames move: a comparison of still pictures would prove little.
    EXPECT_FALSE(expected[1] == expected.back());
}

}  // namespace

// The same frames from the same seed and times, once with the depth buffer cleared before every
// frame and once with it filled with 0 (which every depth test with GL_LEQUAL fails) before every
// frame: after the first frame's own clear nothing may read it. The buffer packs depth with
// stencil, as the root window's visual does.
TEST(WholeFrame, FramesAfterTheFirstNeverReadTheDepthBuffer) {
    constexpr int width = 192;
    constexpr int height = 108;
    GlTestContext context;
    ASSERT_TRUE(context.create(width, height, 8));
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(stencilBits, 8);

    const auto cleared = seededFrames(context, width, height, createScene, clearDepthToOne);
    const auto poisoned = seededFrames(context, width, height, createScene, poisonDepth);

    // The first frame's background is drawn while depth testing is still on: the renderer's
    // clear must have replaced the poison.
    EXPECT_EQ(clearColourPixels(poisoned[0], width, width, height), 0);
    expectSameFrames(cleared, poisoned);
}

// Every byte of the frames is the same as with the card state each shortcut stands for, at sizes
// that put the cards' edges and the atlas's filtering at different fractions of a pixel.
TEST(WholeFrame, CardShortcutsDrawEveryPixelAsBefore) {
    struct Case {
        const char* what;
        SceneFactory reference;
    };
    const Case cases[] = {
        {"texels replacing the white instead of multiplying it",
         createReferenceScene<ModulatedCardScene>},
        {"transparent texels discarded instead of blended",
         createReferenceScene<BlendEverywhereScene>},
    };
    const int sizes[][2] = {{192, 108}, {160, 160}, {331, 187}};
    for (const Case& c : cases) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << size[0] << "x" << size[1]);
            GlTestContext context;
            ASSERT_TRUE(context.create(size[0], size[1], 8));
            const auto reference =
                seededFrames(context, size[0], size[1], c.reference, leaveBuffersAlone);
            const auto drawn =
                seededFrames(context, size[0], size[1], createScene, leaveBuffersAlone);
            expectSameFrames(reference, drawn);
        }
    }
}

namespace {

// An atlas of the user's pictures at scale 2: every cell a gradient of its own, opaque but for a
// transparent frame of a few texels, and the rows below the grid black and transparent, as
// the picture atlas leaves them. With textureRows set its texture leaves out those rows but the
// first of the carried mask's, as the picture atlas's does.
template <bool leavesOutTheRowsBelow>
class UserAtlasScene : public CerealScene {
public:
    using CerealScene::CerealScene;
    void start() override {
        CerealScene::start();
        constexpr int scale = 2;
        auto image = std::make_unique<TextureImage>();
        image->bits = 32;
        image->width = 1024 * scale;
        image->height = 512 * scale;
        const int gridRows = 384 * scale;
        image->pixels = new unsigned char[static_cast<std::size_t>(image->width) *
                                          static_cast<std::size_t>(image->height) * 4]();
        for (int y = 0; y < gridRows; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const int cellX = x % (128 * scale);
                const int cellY = y % (192 * scale);
                const bool frame =
                    cellX < 6 || cellY < 6 || cellX >= 128 * scale - 6 || cellY >= 192 * scale - 6;
                unsigned char* texel =
                    image->pixels + (static_cast<std::size_t>(y * image->width + x)) * 4;
                texel[0] = static_cast<unsigned char>(cellX);
                texel[1] = static_cast<unsigned char>(cellY);
                texel[2] = static_cast<unsigned char>(40 * (x / (128 * scale)) + y / 4);
                texel[3] = frame ? 0 : 255;
            }
        }
        if (leavesOutTheRowsBelow) image->textureRows = gridRows + scale;
        offerAtlas(std::move(image), true);
    }
};

void expectNoTextureMatrix() {
    GLfloat matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

}  // namespace

// A texture without the transparent rows below the grid shows the cards as the whole atlas
// does, at sizes that put the texels at different fractions of a pixel; the texture matrix that
// stretches the cards' coordinates is gone once the frame is done, for whatever draws next.
TEST(WholeFrame, AnAtlasWithoutTheRowsBelowTheGridDrawsTheCardsAsTheWholeOne) {
    const int sizes[][2] = {{192, 108}, {331, 187}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        GlTestContext context;
        ASSERT_TRUE(context.create(size[0], size[1]));
        const auto whole =
            seededFrames(context, size[0], size[1], createReferenceScene<UserAtlasScene<false>>,
                         leaveBuffersAlone);
        const auto cropped =
            seededFrames(context, size[0], size[1], createReferenceScene<UserAtlasScene<true>>,
                         expectNoTextureMatrix);
        expectNoTextureMatrix();
        const auto carried =
            seededFrames(context, size[0], size[1], createScene, leaveBuffersAlone);
        ASSERT_EQ(cropped.size(), whole.size());
        int largest = 0;
        for (std::size_t frame = 0; frame < whole.size(); ++frame) {
            // The set-up took: the user's atlas is on the cards.
            EXPECT_FALSE(whole[frame] == carried[frame]) << "frame " << frame + 1;
            for (std::size_t i = 0; i < whole[frame].size(); ++i) {
                largest = std::max(largest, std::abs(whole[frame][i] - cropped[frame][i]));
            }
        }
        // The coordinates are stretched in single precision: a texel's weight may round the
        // other way, never more than one level.
        EXPECT_LE(largest, 1);
    }
}
