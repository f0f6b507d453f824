/*
 * Draws the prompt picture over a plain background in a real OpenGL context and reads the frame
 * back. One test computes the colour each pixel should have and counts those that are off, before
 * the upload and at several opacities after it. The other gives the context unusual state, uploads
 * and draws, and then queries that state again. In both, the context must exist before any GL
 * call, and a picture must be uploaded before the overlay shows anything.
 */
#include "lock/prompt_overlay.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/gl_test_context.h"

namespace {

constexpr int kFrameWidth = 420;
constexpr int kFrameHeight = 300;
const unsigned char kBackground[4] = {0, 128, 64, 255};

// Dots, a state text and the Caps Lock notice together put varied content into the picture to
// compare.
PromptPicture promptPicture() {
    PromptPicture picture;
    PromptView view;
    view.dots = 5;
    view.state = PromptState::WrongPassword;
    view.capsLock = true;
    int width = 0;
    int height = 0;
    promptPictureSize(1.0, &width, &height);
    EXPECT_TRUE(drawPromptPicture(picture, view, width, height, 1.0));
    return picture;
}

void clearFrame() {
    glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Every pixel of the frame against the picture blended at `opacity` over the background,
// centred (the frame read bottom row first, the picture top row first).
int pixelsOff(const std::vector<unsigned char>& frame, const PromptPicture& picture,
              float opacity) {
    const int left = (kFrameWidth - picture.width) / 2;
    const int bottom = (kFrameHeight - picture.height) / 2;
    int off = 0;
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            const unsigned char* got = frame.data() + (y * kFrameWidth + x) * 4;
            const int px = x - left;
            // Turns the frame's upward rows into the picture's downward ones. With a picture 100
            // rows high, bottom is 100: frame row 100 is picture row 99, and frame row 199 is row
            // 0.
            const int py = picture.height - 1 - (y - bottom);
            float expected[3] = {float(kBackground[0]), float(kBackground[1]),
                                 float(kBackground[2])};
            if (px >= 0 && px < picture.width && py >= 0 && py < picture.height) {
                const unsigned char* p = picture.rgba.data() + (py * picture.width + px) * 4;
                // The picture's colours are already multiplied by their alpha, so they are scaled
                // by the opacity alone. An opaque 200 at opacity 0.5 over a background of 128
                // gives 100 + 64 = 164.
                const float keep = 1.0f - opacity * p[3] / 255.0f;
                for (int c = 0; c < 3; ++c) expected[c] = opacity * p[c] + keep * expected[c];
            }
            for (int c = 0; c < 3; ++c) {
                // Leaves room for rounding to eight bits. The frame's own alpha is not compared.
                if (std::fabs(got[c] - expected[c]) > 2.5f) {
                    ++off;
                    // One channel is enough, so a pixel counts once however many channels differ.
                    break;
                }
            }
        }
    }
    return off;
}

TEST(PromptOverlay, DrawsThePictureCentredAtItsOpacity) {
    GlTestContext context;
    ASSERT_TRUE(context.create(kFrameWidth, kFrameHeight));
    const PromptPicture picture = promptPicture();
    PromptOverlay overlay;
    // Nothing to draw before the upload.
    clearFrame();
    drawPromptOverlay(overlay, kFrameWidth, kFrameHeight, 1.0f);
    glFinish();
    // At opacity zero the expected colour is the background everywhere, so this proves that the
    // draw left the frame alone.
    EXPECT_EQ(pixelsOff(context.readPixels(), picture, 0.0f), 0);

    ASSERT_TRUE(uploadPromptPicture(overlay, picture));
    for (float opacity : {1.0f, 0.5f, 0.2f, 0.0f}) {
        SCOPED_TRACE(opacity);
        clearFrame();
        drawPromptOverlay(overlay, kFrameWidth, kFrameHeight, opacity);
        glFinish();
        const std::vector<unsigned char> frame = context.readPixels();
        EXPECT_EQ(pixelsOff(frame, picture, opacity), 0);
        // The judge is not blind: the same frame against no prompt differs where it shows.
        if (opacity > 0.0f) {
            EXPECT_GT(pixelsOff(frame, picture, 0.0f), 10000);
        }
    }
    releasePromptOverlay(overlay);
    EXPECT_EQ(overlay.texture, 0u);
    // GL keeps an error until it is read, so one query at the end also catches those raised by
    // earlier calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(PromptOverlay, LeavesTheRenderersStateAsItWas) {
    GlTestContext context;
    ASSERT_TRUE(context.create(kFrameWidth, kFrameHeight));
    // Apart from blending, the settings made here differ from OpenGL's defaults, so code that
    // resets to the defaults instead of restoring the old values is caught.
    GLuint renderersTexture = 0;
    glGenTextures(1, &renderersTexture);
    glBindTexture(GL_TEXTURE_2D, renderersTexture);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glViewport(3, 4, 50, 60);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, 3.0f);
    // The projection matrix stays the current one, which the matrix mode check below relies on.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2.0f, 2.0f, 2.0f);

    PromptOverlay overlay;
    // Upload and draw both come before the queries, so a change left behind by either one shows.
    ASSERT_TRUE(uploadPromptPicture(overlay, promptPicture()));
    drawPromptOverlay(overlay, kFrameWidth, kFrameHeight, 0.8f);

    GLint integer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &integer);
    EXPECT_EQ(static_cast<GLuint>(integer), renderersTexture);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Not set above, so the value that must come back is the default, off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_BLEND_SRC, &integer);
    EXPECT_EQ(integer, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &integer);
    EXPECT_EQ(integer, GL_ONE);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 60);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &integer);
    EXPECT_EQ(integer, 1);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &integer);
    EXPECT_EQ(integer, GL_REPLACE);
    glGetIntegerv(GL_MATRIX_MODE, &integer);
    EXPECT_EQ(integer, GL_PROJECTION);
    GLfloat matrix[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 2.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // OpenGL stores matrices by column, so the translation lies in elements 12 to 14.
    EXPECT_FLOAT_EQ(matrix[12], 1.0f);
    EXPECT_FLOAT_EQ(matrix[14], 3.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    releasePromptOverlay(overlay);
    glDeleteTextures(1, &renderersTexture);
}

}  // namespace
