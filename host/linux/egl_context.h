#pragma once

#include <EGL/egl.h>

// One desktop OpenGL context on one EGL display, made once and then made current on whichever
// window surface is drawn next: the X11 saver has one surface, the Wayland saver one per output.
// The context is a compatibility one, so the renderer's display list and fixed-function state
// run as they do everywhere else.
struct EglContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
};

// Opens the EGL display of a native one (EGL_PLATFORM_X11_KHR with a Display*,
// EGL_PLATFORM_WAYLAND_KHR with a wl_display*), initialises it and binds desktop OpenGL.
// On failure problem says why and nothing is left to release.
bool openEglDisplay(EGLenum platform, void* nativeDisplay, EglContext* out, const char** problem);

// Chooses a window config that renders desktop OpenGL in RGB with a depth buffer. With a
// native visual id other than 0 only a config of that visual will do: a window that is not the
// program's own decides the pixel format, never the program. False when there is none.
bool chooseEglWindowConfig(EglContext& context, EGLint nativeVisualId, const char** problem);

// The native visual of the chosen config (an X11 VisualID), 0 when it has none.
EGLint eglConfigVisual(const EglContext& context);

// Makes the context for the chosen config; it needs no surface to be made.
bool createEglGlContext(EglContext& context, const char** problem);

// A window surface for a native window: a pointer to the X11 Window, or the wl_egl_window*.
bool createEglWindowSurface(const EglContext& context, void* nativeWindow, EGLSurface* out,
                            const char** problem);

// Destroys the surface, unless it is EGL_NO_SURFACE, and clears it; a surface that is current
// must be released by makeEglCurrent first.
void destroyEglWindowSurface(const EglContext& context, EGLSurface& surface);

// Makes the context current on the surface, for drawing and for the swap interval.
bool makeEglCurrent(const EglContext& context, EGLSurface surface, const char** problem);

bool swapEglBuffers(const EglContext& context, EGLSurface surface);

// For the surface that is current: 1 shows at most one frame per refresh, 0 never waits.
void setEglSwapInterval(const EglContext& context, int interval);

// Makes nothing current, destroys the context and terminates the display, each only when it
// is there, and clears them.
void closeEglContext(EglContext& context);
