/*
 * Takes the window's device context from a pixel format to a current OpenGL context and back. The
 * format has to come first, because wglCreateContext needs one already set.
 */
#include "host/win32/wgl_context.h"

PixelFormatResult setSaverPixelFormat(HDC deviceContext) {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;

    const int format = ChoosePixelFormat(deviceContext, &request);
    // ChoosePixelFormat settles for the nearest match, so zero means an outright failure, not an
    // inexact format.
    if (format == 0) return PixelFormatResult::ChooseFailed;
    if (!SetPixelFormat(deviceContext, format, &request)) return PixelFormatResult::SetFailed;
    return PixelFormatResult::Set;
}

HGLRC createCurrentContext(HDC deviceContext) {
    HGLRC context = wglCreateContext(deviceContext);
    wglMakeCurrent(deviceContext, context);
    return context;
}

void releaseContext(HWND window, HDC deviceContext, HGLRC context) {
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, deviceContext);
    wglDeleteContext(context);
}
