/*
 * Makes lock surfaces and carries the compositor's configures to the drawing code. The listener
 * only records the newest one; lockSurfaceReady then lets a frame through, and takeLockConfigure
 * acknowledges it just before that frame is drawn.
 */
#include "host/wayland/lock_surface.h"

#include <cstdint>

#include "ext-session-lock-v1-client.h"

namespace {

void lockSurfaceConfigure(void* data, ext_session_lock_surface_v1*, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height) {
    // Only the newest counts: acknowledging it acknowledges those before it.
    OutputSurface* surface = static_cast<OutputSurface*>(data);
    surface->configurePending = true;
    surface->pendingSerial = serial;
    surface->pendingWidth = static_cast<int>(width);
    surface->pendingHeight = static_cast<int>(height);
}

const ext_session_lock_surface_v1_listener kLockSurfaceListener = {lockSurfaceConfigure};

}  // namespace

bool openLockSurface(wl_compositor* compositor, ext_session_lock_v1* lock, wl_output* output,
                     const ScaleGlobals& scaling, OutputSurface* out) {
    out->surface = wl_compositor_create_surface(compositor);
    if (out->surface == nullptr) return false;
    followSurfaceScale(&out->scaling, out->surface, scaling);
    out->lockSurface = ext_session_lock_v1_get_lock_surface(lock, out->surface, output);
    // The wl_surface made above stays in out for the caller to close.
    if (out->lockSurface == nullptr) return false;
    ext_session_lock_surface_v1_add_listener(out->lockSurface, &kLockSurfaceListener, out);
    return true;
}

bool lockSurfaceReady(const OutputSurface& surface) {
    if (surface.lockSurface == nullptr) return false;
    // A pending size of 0 by 1080 is not ready, as no buffer can have it.
    if (surface.configurePending) return surface.pendingWidth > 0 && surface.pendingHeight > 0;
    // Without a new configure, an outstanding frame callback holds the next frame back.
    return surface.configured && surface.frameCallback == nullptr;
}

void takeLockConfigure(OutputSurface& surface) {
    if (!surface.configurePending) return;
    // Uses the newest serial together with its own size; both were stored by the same event.
    ext_session_lock_surface_v1_ack_configure(surface.lockSurface, surface.pendingSerial);
    surface.width = surface.pendingWidth;
    surface.height = surface.pendingHeight;
    surface.configurePending = false;
    surface.configured = true;
}
