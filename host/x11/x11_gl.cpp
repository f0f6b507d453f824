#include "host/x11/x11_gl.h"

#include <EGL/eglext.h>

namespace {

bool onEgl(const X11Gl& gl) {
    return gl.egl.display != EGL_NO_DISPLAY;
}

// GLX from here on: EGL has nothing for this window, so it lets its display go.
void fallBackToGlx(X11Gl& gl) {
    closeEglContext(gl.egl);
}

// The visual on the given screen: with several screens, the same id can name a visual on each.
XVisualInfo* visualInfo(Display* display, int screen, VisualID id) {
    XVisualInfo wanted;
    wanted.visualid = id;
    wanted.screen = screen;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
    if (found != nullptr && count < 1) {
        XFree(found);
        return nullptr;
    }
    return found;
}

bool attachEgl(X11Gl& gl, Window window, const char** problem) {
    if (!createEglGlContext(gl.egl, problem)) return false;
    if (!createEglWindowSurface(gl.egl, &window, &gl.surface, problem)) return false;
    if (!makeEglCurrent(gl.egl, gl.surface, problem)) return false;
    setEglSwapInterval(gl.egl, 1);
    return true;
}

}  // namespace

void openX11Gl(Display* display, X11Gl* out) {
    out->display = display;
    const char* problem = "";
    if (!openEglDisplay(EGL_PLATFORM_X11_KHR, display, &out->egl, &problem)) {
        out->egl = EglContext();
    }
}

XVisualInfo* chooseOwnWindowVisual(X11Gl& gl, int screen) {
    const char* problem = "";
    if (onEgl(gl) && chooseEglWindowConfig(gl.egl, 0, &problem)) {
        XVisualInfo* visual =
            visualInfo(gl.display, screen, static_cast<VisualID>(eglConfigVisual(gl.egl)));
        if (visual != nullptr) return visual;
    }
    fallBackToGlx(gl);
    return chooseGlxWindowVisual(gl.display, screen);
}

bool attachX11Gl(X11Gl& gl, Window window, const char** problem) {
    if (onEgl(gl) && gl.egl.config == nullptr) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(gl.display, window, &attributes) == 0) {
            *problem = "the window has gone";
            return false;
        }
        const auto visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
        if (!chooseEglWindowConfig(gl.egl, visual, problem)) fallBackToGlx(gl);
    }
    if (onEgl(gl)) return attachEgl(gl, window, problem);
    return createGlxContext(gl.display, window, &gl.glx, problem);
}

void swapX11Gl(const X11Gl& gl, Window window) {
    if (onEgl(gl)) {
        swapEglBuffers(gl.egl, gl.surface);
    } else {
        swapGlxBuffers(gl.glx, window);
    }
}

void closeX11Gl(X11Gl& gl) {
    if (onEgl(gl)) {
        eglMakeCurrent(gl.egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        destroyEglWindowSurface(gl.egl, gl.surface);
        closeEglContext(gl.egl);
    }
    destroyGlxContext(gl.glx);
}
