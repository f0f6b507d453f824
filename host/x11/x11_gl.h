#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/linux/egl_context.h"
#include "host/x11/glx_context.h"

// The saver's OpenGL on X: GLX first, EGL on its X11 platform where GLX has nothing for the
// window. With Mesa's software renderer GLX hands each frame to the server through shared
// memory where EGL copies it through the socket, so GLX costs the server several times less a
// frame; and EGL's software present path and its surface creation are where Mesa fails when
// the server or the window goes. On hardware both present without a copy.
struct X11Gl {
    Display* display = nullptr;
    bool glxOffered = false;  // the display has GLX and the environment did not rule it out
    EglContext egl;
    EGLSurface surface = EGL_NO_SURFACE;
    GlxContext glx;
};

// Whether the environment's VORLANE_X11_GL (given as value, null when unset) asks for EGL
// alone, so that the path GLX would otherwise take can still be run and tested.
bool eglAloneAskedFor(const char* value);

// Looks at what the display offers; EGL is opened only when it is needed.
void openX11Gl(Display* display, bool eglAlone, X11Gl* out);

// The visual for a window the program makes itself: GLX's choice, or that of EGL's chosen
// config where GLX has none. The caller frees it with XFree; null when neither has one.
XVisualInfo* chooseOwnWindowVisual(X11Gl& gl, int screen);

// Makes the context for the window's own visual and makes it current on the window, with at
// most one swap per refresh, while the server is held so that no other client can destroy the
// window meanwhile. On failure problem says why.
bool attachX11Gl(X11Gl& gl, Window window, const char** problem);

void swapX11Gl(const X11Gl& gl, Window window);

// Releases the context, the surface and EGL's display, each only when it is there.
void closeX11Gl(X11Gl& gl);
