/*
 * Draws into the back buffer of a borderless window made for the test. The steps of create depend
 * on one another: the window gives the device context, which needs its pixel format before a
 * rendering context can be made from it. Each handle goes into Impl as soon as it exists, so the
 * destructor can also undo a create that stopped halfway.
 */
#include "renderer/gl.h"

#include "tests/support/gl_test_context.h"

namespace {

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

struct GlTestContext::Impl {
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC context = nullptr;
};

GlTestContext::GlTestContext() : impl_(new Impl) {}

GlTestContext::~GlTestContext() {
    wglMakeCurrent(nullptr, nullptr);
    if (impl_->context) wglDeleteContext(impl_->context);
    // The device context is released while its window still exists, so the window goes last.
    if (impl_->deviceContext) ReleaseDC(impl_->window, impl_->deviceContext);
    if (impl_->window) DestroyWindow(impl_->window);
}

bool GlTestContext::create(int width, int height, int stencilBits) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives the window one private device context for its whole life, which keeps the
    // pixel format and the rendering context on the same one.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = testWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VorlaneGlTest";
    RegisterClassA(&windowClass);  // fails harmlessly when a previous context registered it

    // A visible popup: Wine gives an unmapped window no drawable to render into.
    impl_->window =
        CreateWindowExA(WS_EX_TOOLWINDOW, "VorlaneGlTest", "GlTest", WS_POPUP | WS_VISIBLE, 0, 0,
                        width, height, nullptr, nullptr, instance, nullptr);
    if (!impl_->window) return false;
    impl_->deviceContext = GetDC(impl_->window);

    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;
    request.cDepthBits = 24;
    request.cStencilBits = static_cast<BYTE>(stencilBits);
    // Picks the closest match, so the format may differ from the request; 0 means failure.
    const int format = ChoosePixelFormat(impl_->deviceContext, &request);
    if (format == 0 || !SetPixelFormat(impl_->deviceContext, format, &request)) return false;
    impl_->context = wglCreateContext(impl_->deviceContext);
    if (!impl_->context || !wglMakeCurrent(impl_->deviceContext, impl_->context)) return false;
    width_ = width;
    height_ = height;
    return true;
}

std::vector<unsigned char> GlTestContext::readPixels() const {
    std::vector<unsigned char> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) *
                                      4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read buffer is context state that other code may have changed, so it is chosen again
    // before each read.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
