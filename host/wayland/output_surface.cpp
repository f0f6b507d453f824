#include "host/wayland/output_surface.h"

#include <wayland-egl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ext-session-lock-v1-client.h"
#include "host/wayland/layer_shell_protocol.h"
#include "xdg-shell-client.h"

namespace {

// What a window opens at when the compositor leaves its size to the program.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

// If either side is zero, both come from the output: 1920 x 0 is not mixed with the output's
// height. The caller therefore fills in outputWidth and outputHeight before opening. A later
// configure only changes the numbers here; the buffer follows at the next frame.
void layerConfigure(void* data, zwlr_layer_surface_v1* layerSurface, std::uint32_t serial,
                    std::uint32_t width, std::uint32_t height) {
    OutputSurface* surface = static_cast<OutputSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    const bool sized = width > 0 && height > 0;
    surface->width = sized ? static_cast<int>(width) : surface->outputWidth;
    surface->height = sized ? static_cast<int>(height) : surface->outputHeight;
    // Without a usable size the surface stays unready, so no EGL window of zero size is attempted.
    surface->configured = surface->width > 0 && surface->height > 0;
}

// Only sets a flag: the release needs the EGL context, which the frame loop has and a listener
// does not.
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<OutputSurface*>(data)->closed = true;
}

const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

// Records the size only. The xdg_surface configure that ends the same sequence acknowledges it and
// makes the surface ready.
void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
    OutputSurface* surface = static_cast<OutputSurface*>(data);
    // Zero leaves the size to the program: keep the one it has, else its output's (cage's first
    // configure of a fullscreen window is 0 x 0), else the window's own.
    if (width > 0 && height > 0) {
        surface->width = width;
        surface->height = height;
    } else if (surface->width == 0 || surface->height == 0) {
        // With no output size filled in, a first 0 x 0 gives 800 x 600; a later 0 x 0 keeps
        // whatever size is set by then.
        const bool known = surface->outputWidth > 0 && surface->outputHeight > 0;
        surface->width = known ? surface->outputWidth : kWindowWidth;
        surface->height = known ? surface->outputHeight : kWindowHeight;
    }
}

// Unlike closed, this does not stop drawing by itself; the frame loop sees it and ends the run.
void toplevelClose(void* data, xdg_toplevel*) {
    static_cast<OutputSurface*>(data)->closeRequested = true;
}

// Sent from later versions than the one bound; the listener must still have them.
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {toplevelConfigure, toplevelClose, toplevelBounds,
                                                 toplevelCapabilities};

// Arrives after the toplevel's own configure, so width and height are set before configured lets a
// frame use them.
void xdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
    xdg_surface_ack_configure(xdgSurface, serial);
    static_cast<OutputSurface*>(data)->configured = true;
}

const xdg_surface_listener kXdgSurfaceListener = {xdgSurfaceConfigure};

// A callback fires once, so its proxy is destroyed here. Clearing the field is what makes the
// surface ready for its next frame.
void frameDone(void* data, wl_callback* callback, std::uint32_t) {
    OutputSurface* surface = static_cast<OutputSurface*>(data);
    wl_callback_destroy(callback);
    if (surface->frameCallback == callback) surface->frameCallback = nullptr;
}

const wl_callback_listener kFrameListener = {frameDone};

// For the tests and for anyone who wants to see what the compositor is given: every new buffer
// size, with the surface's logical size and the scale (in 120ths) between them.
void logBufferSize(const OutputSurface& surface, int bufferWidth, int bufferHeight, int scale120) {
    static const bool wanted = std::getenv("VORLANE_WAYLAND_BUFFER_LOG") != nullptr;
    if (!wanted) return;
    std::fprintf(stderr, "vorlane-wayland: buffer %dx%d for a surface of %dx%d at scale %d/120\n",
                 bufferWidth, bufferHeight, surface.width, surface.height, scale120);
}

}  // namespace

bool openLayerSurface(wl_compositor* compositor, zwlr_layer_shell_v1* layerShell, wl_output* output,
                      SurfaceKind kind, const ScaleGlobals& scaling, OutputSurface* out) {
    out->surface = wl_compositor_create_surface(compositor);
    if (out->surface == nullptr) return false;
    followSurfaceScale(&out->scaling, out->surface, scaling);
    const bool overlay = kind == SurfaceKind::Overlay;
    out->layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, out->surface, output,
        overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
        overlay ? "vorlane" : "vorlane-wallpaper");
    if (out->layerSurface == nullptr) return false;
    zwlr_layer_surface_v1_add_listener(out->layerSurface, &kLayerListener, out);
    zwlr_layer_surface_v1_set_anchor(out->layerSurface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // -1: the whole output, panels' exclusive zones included, and nothing moves for it.
    zwlr_layer_surface_v1_set_exclusive_zone(out->layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        out->layerSurface, overlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    if (!overlay) {
        // An empty input region: clicks on the wallpaper reach the desktop beneath.
        wl_region* empty = wl_compositor_create_region(compositor);
        wl_surface_set_input_region(out->surface, empty);
        wl_region_destroy(empty);
    }
    wl_surface_commit(out->surface);
    return true;
}

bool openToplevelSurface(wl_compositor* compositor, xdg_wm_base* wmBase, wl_output* output,
                         SurfaceKind kind, const ScaleGlobals& scaling, OutputSurface* out) {
    out->surface = wl_compositor_create_surface(compositor);
    if (out->surface == nullptr) return false;
    followSurfaceScale(&out->scaling, out->surface, scaling);
    out->xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, out->surface);
    if (out->xdgSurface == nullptr) return false;
    xdg_surface_add_listener(out->xdgSurface, &kXdgSurfaceListener, out);
    out->toplevel = xdg_surface_get_toplevel(out->xdgSurface);
    if (out->toplevel == nullptr) return false;
    xdg_toplevel_add_listener(out->toplevel, &kToplevelListener, out);
    xdg_toplevel_set_title(out->toplevel, "Vorlane");
    xdg_toplevel_set_app_id(out->toplevel, "vorlane");
    if (kind == SurfaceKind::Fullscreen) xdg_toplevel_set_fullscreen(out->toplevel, output);
    wl_surface_commit(out->surface);
    return true;
}

// A pending callback means the last frame has not been answered yet. A compositor may withhold it
// while the surface is hidden, which stops the drawing there.
bool readyToDraw(const OutputSurface& surface) {
    return surface.configured && !surface.closed && surface.frameCallback == nullptr;
}

bool prepareSurfaceForFrame(OutputSurface& surface, const EglContext& context, int scale,
                            const char** problem) {
    int bufferWidth = 0;
    int bufferHeight = 0;
    surfaceBufferSize(surface.scaling, surface.width, surface.height, scale, &bufferWidth,
                      &bufferHeight);
    if (surface.eglWindow == nullptr) {
        surface.eglWindow = wl_egl_window_create(surface.surface, bufferWidth, bufferHeight);
        if (surface.eglWindow == nullptr) {
            *problem = "cannot make an EGL window for a surface";
            return false;
        }
        if (!createEglWindowSurface(context, surface.eglWindow, &surface.eglSurface, problem)) {
            return false;
        }
    } else if (bufferWidth != surface.bufferWidth || bufferHeight != surface.bufferHeight) {
        wl_egl_window_resize(surface.eglWindow, bufferWidth, bufferHeight, 0, 0);
    }
    // Goes to the compositor with the swap's commit, and so with the buffer it fits.
    applySurfaceScale(surface.scaling, surface.width, surface.height, scale);
    const int scale120 = surfaceScale120(surface.scaling, scale);
    if (bufferWidth != surface.bufferWidth || bufferHeight != surface.bufferHeight ||
        scale120 != surface.bufferScale120) {
        logBufferSize(surface, bufferWidth, bufferHeight, scale120);
        surface.bufferScale120 = scale120;
    }
    const bool first = surface.bufferWidth == 0;
    surface.scale = scale;
    surface.bufferWidth = bufferWidth;
    surface.bufferHeight = bufferHeight;
    // With one output the context stays current on its surface from frame to frame, and
    // making it current again would cost a flush and a new look at the buffers every frame.
    if (eglGetCurrentSurface(EGL_DRAW) != surface.eglSurface &&
        !makeEglCurrent(context, surface.eglSurface, problem)) {
        return false;
    }
    // Never wait in the swap for this surface's turn: each output has its own frame callbacks,
    // and one that the compositor holds back must not hold back the others.
    if (first) setEglSwapInterval(context, 0);
    return true;
}

void requestFrameCallback(OutputSurface& surface) {
    // A lock surface draws at once for a new configure, also while the last frame's callback
    // is still to come.
    if (surface.frameCallback != nullptr) wl_callback_destroy(surface.frameCallback);
    surface.frameCallback = wl_surface_frame(surface.surface);
    wl_callback_add_listener(surface.frameCallback, &kFrameListener, &surface);
}

void releaseSurfaceGl(OutputSurface& surface, const EglContext& context) {
    destroyEglWindowSurface(context, surface.eglSurface);
    if (surface.eglWindow != nullptr) {
        wl_egl_window_destroy(surface.eglWindow);
        surface.eglWindow = nullptr;
    }
    surface.bufferWidth = 0;
    surface.bufferHeight = 0;
    surface.bufferScale120 = 0;
}

void closeOutputSurface(OutputSurface& surface, const EglContext& context) {
    releaseSurfaceGl(surface, context);
    if (surface.frameCallback != nullptr) {
        wl_callback_destroy(surface.frameCallback);
        surface.frameCallback = nullptr;
    }
    if (surface.lockSurface != nullptr) {
        ext_session_lock_surface_v1_destroy(surface.lockSurface);
        surface.lockSurface = nullptr;
    }
    if (surface.layerSurface != nullptr) {
        zwlr_layer_surface_v1_destroy(surface.layerSurface);
        surface.layerSurface = nullptr;
    }
    releaseSurfaceScale(surface.scaling);
    if (surface.toplevel != nullptr) {
        xdg_toplevel_destroy(surface.toplevel);
        surface.toplevel = nullptr;
    }
    if (surface.xdgSurface != nullptr) {
        xdg_surface_destroy(surface.xdgSurface);
        surface.xdgSurface = nullptr;
    }
    if (surface.surface != nullptr) {
        wl_surface_destroy(surface.surface);
        surface.surface = nullptr;
    }
    surface.configured = false;
    surface.configurePending = false;
}
