#pragma once

#include <wayland-client.h>

#include <cstdint>

struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewporter;
struct wp_viewport;

// The compositor's globals for fractional scales; either may stay null.
struct ScaleGlobals {
    wp_fractional_scale_manager_v1* manager = nullptr;
    wp_viewporter* viewporter = nullptr;
};

// For the registry's global event: binds the global when it is one of these two and returns
// whether it was.
bool bindScaleGlobal(ScaleGlobals* globals, wl_registry* registry, std::uint32_t name,
                     const char* interface, std::uint32_t version);

// Destroys what bindScaleGlobal bound, each only when it is there.
void releaseScaleGlobals(ScaleGlobals& globals);

// How one surface's buffers relate to its logical size. Where the compositor offers fractional
// scales (wp_fractional_scale_manager_v1 with wp_viewporter), a buffer has the pixels of the
// compositor's preferred scale for the surface, say 1.5, and a viewport shows it at the logical
// size: on a 1920 x 1080 output at scale 1.5 the buffer is 1920 x 1080. Until the preferred
// scale arrives, and where there is none, the buffer is the integer scale times the logical
// size, with that buffer scale set. Every surface of the program (the saver's, the wallpaper's,
// the lock's) keeps one of these beside its wl_surface.
struct SurfaceScale {
    wl_surface* surface = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    wp_viewport* viewport = nullptr;
    int preferred = 0;  // the compositor's preferred scale in 120ths; 0 until it says
    // What the surface was last given: its buffer scale, and the viewport's destination
    // (0 x 0 while none is set).
    int bufferScale = 1;
    int destinationWidth = 0;
    int destinationHeight = 0;
};

// Starts following the compositor's preferred scale for surface, when both globals are there
// (else the surface keeps to integer scales). The SurfaceScale must stay
// where it is while it follows: the compositor's events find it by its address.
void followSurfaceScale(SurfaceScale* scale, wl_surface* surface, const ScaleGlobals& globals);

// The buffer for a surface of width x height logical pixels: the preferred fractional scale
// once known (rounded half away from zero, as the protocol asks), else integerScale times it.
void surfaceBufferSize(const SurfaceScale& scale, int width, int height, int integerScale,
                       int* bufferWidth, int* bufferHeight);

// Tells the compositor how the next buffer maps onto the surface (goes with the next commit):
// through the viewport, at the logical size and buffer scale 1, once the preferred scale is
// known; else buffer scale integerScale and no viewport destination. Sends only what changed.
void applySurfaceScale(SurfaceScale& scale, int width, int height, int integerScale);

// The scale the buffers have now, in 120ths: the preferred one, or integerScale's.
int surfaceScale120(const SurfaceScale& scale, int integerScale);

// Releases the fractional scale and viewport objects, each only when it is there; call before
// the surface goes.
void releaseSurfaceScale(SurfaceScale& scale);
