#include <gtest/gtest.h>

#include "renderer/gl.h"
#include "tests/support/gl_test_context.h"

// The test context itself must be a real, drawing OpenGL: everything else stands on it.
TEST(GlTestContext, ClearsAndReadsBackThroughRealOpenGl) {
    GlTestContext context;
    ASSERT_TRUE(context.create(64, 32));
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const auto pixels = context.readPixels();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
}
