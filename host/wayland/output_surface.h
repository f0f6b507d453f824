#pragma once

#include <EGL/egl.h>
#include <wayland-client.h>

#include <cstdint>

#include "host/linux/egl_context.h"
#include "host/wayland/surface_scale.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct ext_session_lock_surface_v1;
struct wl_egl_window;

// What a surface is to the compositor, and so how it is placed and what input it takes.
enum class SurfaceKind {
    Overlay,     // the saver: a layer surface over everything, with the keyboard
    Background,  // the wallpaper: a layer surface under every window, taking no input
    Fullscreen,  // the saver where there is no layer shell: a fullscreen toplevel
    Window,      // an ordinary toplevel window
    Lock,        // the session's lock screen: a lock surface on each output
};

// One surface the saver draws on, with its EGL window. Its size is the compositor's, in
// logical pixels; the buffer has the compositor's preferred fractional scale where it says
// one, else scale times the logical size on a HiDPI output.
struct OutputSurface {
    wl_surface* surface = nullptr;
    SurfaceScale scaling;  // how its buffers map onto it: a fractional or an integer scale
    zwlr_layer_surface_v1* layerSurface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    // The frame callback asked for with the last frame, until the compositor wants the next
    // one; a surface it does not show never gets it, and gets no more frames until then.
    wl_callback* frameCallback = nullptr;
    int width = 0;
    int height = 0;
    // The logical size of the output it covers (0 x 0 for a window, or while unknown): a
    // configure of 0 x 0 leaves the size to the program, and a cover must still cover.
    int outputWidth = 0;
    int outputHeight = 0;
    int scale = 1;
    int bufferWidth = 0;  // what the EGL window has, to see when it must follow
    int bufferHeight = 0;
    int bufferScale120 = 0;   // and the scale between them and the logical size, in 120ths
    bool configured = false;  // a configure has been acknowledged
    // A lock surface's configure not yet acknowledged: it is acknowledged just before the frame
    // that has its size, since the compositor ends a locker that commits any other size.
    bool configurePending = false;
    std::uint32_t pendingSerial = 0;
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool closed = false;          // the compositor took it away (the layer surface's closed)
    bool closeRequested = false;  // the window's close button
};

// A layer surface on output, anchored to all four edges: Overlay or Background. It is committed
// without a buffer, so the compositor answers with its first configure. out's outputWidth and
// outputHeight are set before.
bool openLayerSurface(wl_compositor* compositor, zwlr_layer_shell_v1* layerShell, wl_output* output,
                      SurfaceKind kind, const ScaleGlobals& scaling, OutputSurface* out);

// An xdg-shell toplevel: Fullscreen on output (any output when null), or Window; out's
// outputWidth and outputHeight are set before.
bool openToplevelSurface(wl_compositor* compositor, xdg_wm_base* wmBase, wl_output* output,
                         SurfaceKind kind, const ScaleGlobals& scaling, OutputSurface* out);

// Whether a frame may be drawn on it now: configured, not closed, not waiting for the
// compositor's frame callback.
bool readyToDraw(const OutputSurface& surface);

// Makes the EGL window and surface once it is configured, and follows its size and scale
// (the preferred fractional one, else the integer `scale`) after; leaves the context current
// on it for the frame. With VORLANE_WAYLAND_BUFFER_LOG set, every new buffer size goes to
// standard error as a line of its own.
bool prepareSurfaceForFrame(OutputSurface& surface, const EglContext& context, int scale,
                            const char** problem);

// Asks for the callback that says when the compositor wants the next frame; the swap that
// follows commits the request with the frame.
void requestFrameCallback(OutputSurface& surface);

// Releases the EGL surface and window alone, for a new GL display: the surface keeps its role,
// and its next frame makes them again. The context must not be current on the surface.
void releaseSurfaceGl(OutputSurface& surface, const EglContext& context);

// Releases the EGL surface and window, the roles and the surface, each only when it is there,
// and clears them. The context must not be current on the surface.
void closeOutputSurface(OutputSurface& surface, const EglContext& context);
