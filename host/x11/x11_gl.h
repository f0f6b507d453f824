#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/linux/egl_context.h"
#include "host/x11/glx_context.h"

// The saver's OpenGL on X: EGL on its X11 platform, the way both Linux savers draw; GLX only
// where EGL offers no desktop OpenGL for the window at all.
struct X11Gl {
    Display* display = nullptr;
    EglContext egl;
    EGLSurface surface = EGL_NO_SURFACE;
    GlxContext glx;
};

// Opens EGL on the display; when it cannot be had, GLX is left as the way to draw.
void openX11Gl(Display* display, X11Gl* out);

// The visual for a window the program makes itself: that of EGL's chosen config, or GLX's
// choice where EGL has none. The caller frees it with XFree; null when neither has one.
XVisualInfo* chooseOwnWindowVisual(X11Gl& gl, int screen);

// Makes the context for the window's own visual and makes it current on the window, with at
// most one swap per refresh. On failure problem says why.
bool attachX11Gl(X11Gl& gl, Window window, const char** problem);

void swapX11Gl(const X11Gl& gl, Window window);

// Releases the surface, the context and EGL's display, each only when it is there.
void closeX11Gl(X11Gl& gl);
