/*
 * Draws off screen into a block of memory that Impl owns. A successful create binds the context to
 * that block, and readPixels copies the picture out through OpenGL.
 */
#include <GL/osmesa.h>

#include "tests/support/gl_test_context.h"

struct GlTestContext::Impl {
    OSMesaContext context = nullptr;
    std::vector<unsigned char> buffer;
};

GlTestContext::GlTestContext() : impl_(new Impl) {}

GlTestContext::~GlTestContext() {
    if (impl_->context) {
        // Unbound first, because the buffer the context draws into is freed with impl_ after this
        // body.
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
        OSMesaDestroyContext(impl_->context);
    }
}

bool GlTestContext::create(int width, int height, int stencilBits) {
    // 24 depth bits and no accumulation: close to what the saver's window gets.
    impl_->context = OSMesaCreateContextExt(OSMESA_RGBA, 24, stencilBits, 0, nullptr);
    if (!impl_->context) return false;
    // Four bytes a pixel, so 128 × 128 takes 65,536. Resizing the vector while it is bound would
    // leave OSMesa with a stale pointer.
    impl_->buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    if (!OSMesaMakeCurrent(impl_->context, impl_->buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

std::vector<unsigned char> GlTestContext::readPixels() const {
    std::vector<unsigned char> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) *
                                      4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
