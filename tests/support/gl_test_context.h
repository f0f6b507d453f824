#pragma once

#include <memory>
#include <vector>

// A real OpenGL context for tests, current on the calling thread: an OSMesa buffer on
// Linux, a window of its own with a WGL context under Windows (Wine).
class GlTestContext {
public:
    GlTestContext();
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Makes a width × height RGBA context with a 24-bit depth buffer current; false on
    // failure. stencilBits 8 packs depth and stencil in one buffer, as the X root window's
    // visual does, where clearing depth alone costs a read-modify-write of every pixel.
    bool create(int width, int height, int stencilBits = 0);

    // The colour buffer that was last drawn, as RGBA bytes, bottom row first (OpenGL order).
    // Call after glFinish; on the double-buffered WGL context it reads the back buffer.
    std::vector<unsigned char> readPixels() const;

    int width() const { return width_; }
    int height() const { return height_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int width_ = 0;
    int height_ = 0;
};
