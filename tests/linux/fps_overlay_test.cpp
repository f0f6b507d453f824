// The -fps line on a real OpenGL context: where its pixels land, that every glyph the line can
// hold is drawn and told apart, and that the renderer's state comes out of it unchanged.
#include "host/linux/fps_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/gl.h"
#include "tests/support/gl_test_context.h"

namespace {

// The longest line drawn here has 22 characters and takes 22 * 6 + 1 = 133 pixels, so plenty of
// background is left around it to check.
constexpr int kWidth = 320;
constexpr int kHeight = 120;
// Neither white nor black, so a pixel the line touched can't pass for one it left alone. Each n /
// 255 is stored in an eight-bit channel as n, which lets the tests compare exactly.
constexpr unsigned char kBackground[3] = {40, 140, 100};

struct Pixel {
    unsigned char r, g, b;
    bool operator==(const Pixel& other) const {
        return r == other.r && g == other.g && b == other.b;
    }
};

class FpsOverlayTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test calls OpenGL without a
    // context.
    void SetUp() override { ASSERT_TRUE(context_.create(kWidth, kHeight)); }

    static void clearToBackground() {
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f,
                     1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Does not clear first: whatever was in the frame stays under the text, so a test calls
    // clearToBackground before it.
    std::vector<Pixel> draw(const char* text) {
        FpsOverlay overlay;
        std::snprintf(overlay.text, sizeof overlay.text, "%s", text);
        drawFpsOverlay(overlay, kWidth, kHeight);
        glFinish();
        const std::vector<unsigned char> rgba = context_.readPixels();
        std::vector<Pixel> pixels;
        // Four bytes a pixel; the alpha is dropped.
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
        }
        return pixels;
    }

    static bool isBackground(const Pixel& pixel) {
        return pixel == Pixel{kBackground[0], kBackground[1], kBackground[2]};
    }
    static bool isWhite(const Pixel& pixel) { return pixel == Pixel{255, 255, 255}; }
    static bool isBlack(const Pixel& pixel) { return pixel == Pixel{0, 0, 0}; }

    GlTestContext context_;
};

TEST_F(FpsOverlayTest, TheLineIsWhiteOverADarkShadowInTheLowerLeftCornerAndNothingElseChanges) {
    clearToBackground();
    const char* line = "FPS: 12.3  Load: 45.6%";
    const std::vector<Pixel> pixels = draw(line);

    // Rows counted from the bottom, as OpenGL counts them: the line sits 10 pixels in.
    const int left = 10;
    // For 22 characters this is 10 + 132 + 1 = 143, so the box spans x 10 to 142 and y 9 to 16.
    // The extra column and the row below 10 leave room for the shadow.
    const int right = left + static_cast<int>(std::strlen(line)) * 6 + 1;
    const int bottom = 9;
    const int top = 17;
    int white = 0;
    int black = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel& pixel = pixels[static_cast<std::size_t>(y * kWidth + x)];
            const bool inside = x >= left && x < right && y >= bottom && y < top;
            if (!inside) {
                // ASSERT rather than EXPECT, so that one misplaced line is reported once and not
                // for thousands of pixels.
                ASSERT_TRUE(isBackground(pixel)) << "changed at " << x << "," << y;
                continue;
            }
            if (isWhite(pixel)) ++white;
            if (isBlack(pixel)) ++black;
            ASSERT_TRUE(isBackground(pixel) || isWhite(pixel) || isBlack(pixel))
                << "neither text nor shadow at " << x << "," << y;
        }
    }
    // Lower bounds rather than exact counts: a glyph may be redrawn without breaking the test, but
    // a missing text or shadow fails.
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 20);
}

TEST_F(FpsOverlayTest, EveryCharacterOfTheLineHasAGlyphOfItsOwn) {
    // The space is left out because it has no white pixels and would fail the check for an empty
    // glyph.
    const std::string characters = "FPSLoad0123456789.:%";
    std::vector<std::vector<bool>> pictures;
    for (char c : characters) {
        // Without a clear on each pass the earlier glyphs would stay lit under the new one.
        clearToBackground();
        const char text[2] = {c, '\0'};
        const std::vector<Pixel> pixels = draw(text);
        std::vector<bool> lit;
        for (const Pixel& pixel : pixels) lit.push_back(isWhite(pixel));
        EXPECT_NE(std::count(lit.begin(), lit.end(), true), 0) << "'" << c << "' draws nothing";
        // Only earlier glyphs are compared, so the 20 characters make 190 pairs, each looked at
        // once. All are drawn at the same place, so a difference is one of shape.
        for (std::size_t other = 0; other < pictures.size(); ++other) {
            EXPECT_NE(lit, pictures[other])
                << "'" << c << "' looks like '" << characters[other] << "'";
        }
        pictures.push_back(lit);
    }
}

// The renderer's state around the frame: fragment tests that would hide the line, a raster
// colour, matrices and pixel storage that the line must leave as it found them.
TEST_F(FpsOverlayTest, DrawsThroughTheRenderersStateAndLeavesItAsItWas) {
    // Must come before the scissor is set, which would confine the clear to a 4 × 4 corner.
    clearToBackground();
    glEnable(GL_DEPTH_TEST);
    // Rejects every fragment while the depth test is on.
    glDepthFunc(GL_NEVER);
    glEnable(GL_SCISSOR_TEST);
    // The upper right corner, far from the line: with this scissor in force none of the text would
    // show.
    glScissor(kWidth - 4, kHeight - 4, 4, 4);
    glEnable(GL_TEXTURE_2D);
    // Not white, so white pixels prove that the line sets its own colour. The values are exact in
    // binary, which allows the plain comparison afterwards.
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.25f, -3.0f);

    GLfloat projectionBefore[16];
    GLfloat modelviewBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);

    const std::vector<Pixel> pixels = draw("FPS: 8.0  Load: 9.5%");
    int white = 0;
    for (const Pixel& pixel : pixels) white += isWhite(pixel) ? 1 : 0;
    EXPECT_GT(white, 50) << "the renderer's fragment tests hid the line";

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_NEVER);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 0.25f);
    EXPECT_EQ(color[1], 0.5f);
    EXPECT_EQ(color[2], 0.75f);
    GLfloat projectionAfter[16];
    GLfloat modelviewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    // Compared bit for bit: undoing a transform by arithmetic could leave rounding differences,
    // which would fail here.
    EXPECT_EQ(std::memcmp(projectionBefore, projectionAfter, sizeof projectionBefore), 0);
    EXPECT_EQ(std::memcmp(modelviewBefore, modelviewAfter, sizeof modelviewBefore), 0);
    // Covers the whole test, so an unbalanced matrix or attribute stack that raised an error shows
    // up too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
