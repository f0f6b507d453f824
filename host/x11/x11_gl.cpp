#include "host/x11/x11_gl.h"

#include <EGL/eglext.h>

#include <cstring>

#include "host/linux/connection_watchdog.h"
#include "host/x11/connection_loss.h"
#include "host/x11/x11_window.h"

namespace {

bool openEgl(X11Gl& gl) {
    if (gl.egl.display != EGL_NO_DISPLAY) return true;
    const char* problem = "";
    if (openEglDisplay(EGL_PLATFORM_X11_KHR, gl.display, &gl.egl, &problem)) return true;
    gl.egl = EglContext();
    return false;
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

struct SurfaceRequest {
    X11Gl* gl;
    Window window;
    bool made;
    const char* problem;
};

void makeSurface(void* context) {
    auto* request = static_cast<SurfaceRequest*>(context);
    request->made = createEglWindowSurface(request->gl->egl, &request->window,
                                           &request->gl->surface, &request->problem);
}

// A window of another client's is destroyed with its owner when that program ends, and the
// server does so even while this program holds it. Should that happen while Mesa's EGL makes
// the surface, its error path for the window it cannot find destroys a drawable it never made,
// and faults. So a fault there, with the window gone, is that window's going; any other fault
// is raised again.
bool makeSurfaceOrEnd(X11Gl& gl, Window window, const char** problem) {
    SurfaceRequest request = {&gl, window, false, ""};
    if (!survivesFault(makeSurface, &request)) {
        if (!windowExists(gl.display, window)) endAfterLoss("vorlane: the window has gone\n");
        raiseFaultAgain();
    }
    *problem = request.problem;
    return request.made;
}

bool attachEgl(X11Gl& gl, Window window, const char** problem) {
    if (!openEgl(gl)) {
        *problem = "neither GLX nor EGL offers OpenGL on the display";
        return false;
    }
    if (gl.egl.config == nullptr) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(gl.display, window, &attributes) == 0) {
            *problem = "the window has gone";
            return false;
        }
        const auto visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
        if (!chooseEglWindowConfig(gl.egl, visual, problem)) return false;
    }
    if (!createEglGlContext(gl.egl, problem)) return false;
    if (!makeSurfaceOrEnd(gl, window, problem)) return false;
    if (!makeEglCurrent(gl.egl, gl.surface, problem)) return false;
    setEglSwapInterval(gl.egl, 1);
    return true;
}

bool attachWhileHeld(X11Gl& gl, Window window, const char** problem) {
    if (!windowExists(gl.display, window)) {
        *problem = "the window has gone";
        return false;
    }
    // A config chosen for a window of our own already says which way it draws.
    if (gl.glxOffered && gl.egl.config == nullptr) {
        if (createGlxContext(gl.display, window, &gl.glx, problem)) return true;
    }
    return attachEgl(gl, window, problem);
}

}  // namespace

bool eglAloneAskedFor(const char* value) {
    return value != nullptr && std::strcmp(value, "egl") == 0;
}

void openX11Gl(Display* display, bool eglAlone, X11Gl* out) {
    out->display = display;
    int errorBase = 0;
    int eventBase = 0;
    out->glxOffered = !eglAlone && glXQueryExtension(display, &errorBase, &eventBase) == True;
}

XVisualInfo* chooseOwnWindowVisual(X11Gl& gl, int screen) {
    if (gl.glxOffered) {
        XVisualInfo* visual = chooseGlxWindowVisual(gl.display, screen);
        if (visual != nullptr) return visual;
    }
    const char* problem = "";
    if (openEgl(gl) && chooseEglWindowConfig(gl.egl, 0, &problem)) {
        XVisualInfo* visual =
            visualInfo(gl.display, screen, static_cast<VisualID>(eglConfigVisual(gl.egl)));
        if (visual != nullptr) return visual;
        gl.egl.config = nullptr;
    }
    return nullptr;
}

bool attachX11Gl(X11Gl& gl, Window window, const char** problem) {
    // While the server is held only this connection's requests are served: no other client
    // can destroy the window between the look at it and the end of the set-up. Its owner's
    // end still can (the server closes a connection that hangs up even then), which
    // makeSurfaceOrEnd answers.
    XGrabServer(gl.display);
    const bool attached = attachWhileHeld(gl, window, problem);
    XUngrabServer(gl.display);
    XFlush(gl.display);
    return attached;
}

void swapX11Gl(const X11Gl& gl, Window window) {
    if (gl.glx.context != nullptr) {
        swapGlxBuffers(gl.glx, window);
    } else if (gl.surface != EGL_NO_SURFACE) {
        swapEglBuffers(gl.egl, gl.surface);
    }
}

void closeX11Gl(X11Gl& gl) {
    destroyGlxContext(gl.glx);
    if (gl.egl.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(gl.egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        destroyEglWindowSurface(gl.egl, gl.surface);
        closeEglContext(gl.egl);
    }
}
