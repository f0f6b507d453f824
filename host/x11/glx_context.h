#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

// A GLX context for a window that may belong to someone else, where EGL offers no desktop
// OpenGL: the context is made for the window's own visual, never for one this program would
// have chosen.
struct GlxContext {
    Display* display = nullptr;
    GLXContext context = nullptr;
    bool doubleBuffered = false;
};

// The visual for a window this program makes itself: RGBA, double-buffered where possible.
// The caller frees the answer with XFree; null when the display has no GL visual.
XVisualInfo* chooseGlxWindowVisual(Display* display, int screen);

// Makes a context for the window's visual and makes it current on the window, with at most one
// swap per refresh where GLX can say so. On failure
// problem says why and nothing is left to release.
bool createGlxContext(Display* display, Window window, GlxContext* out, const char** problem);

void swapGlxBuffers(const GlxContext& context, Window window);

// Makes no context current, then destroys this one.
void destroyGlxContext(GlxContext& context);
