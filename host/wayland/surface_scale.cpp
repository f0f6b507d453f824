/*
 * Draws surfaces at fractional scales where the compositor offers both globals, and at integer
 * scales otherwise. Registry events fill a ScaleGlobals, followSurfaceScale makes a surface's own
 * objects from it, and the compositor's event then stores the preferred scale. Sizing, applying
 * and reporting each test for a positive preferred scale and a viewport, so they agree as long as
 * no new scale is dispatched between them.
 */
#include "host/wayland/surface_scale.h"

#include <algorithm>
#include <cstring>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"

namespace {

void preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    static_cast<SurfaceScale*>(data)->preferred = static_cast<int>(scale);
}

const wp_fractional_scale_v1_listener kFractionalScaleListener = {preferredScale};

// Half away from zero, for sizes that are never negative.
int scaledLength(int length, int scale120) {
    // Adding 60, half of 120, before the division rounds halves up: length 101 at scale 180 is
    // 151.5 and gives 18240 / 120 = 152. The product is taken in long long so that it cannot
    // overflow an int.
    return static_cast<int>((static_cast<long long>(length) * scale120 + 60) / 120);
}

}  // namespace

bool bindScaleGlobal(ScaleGlobals* globals, wl_registry* registry, std::uint32_t name,
                     const char* interface, std::uint32_t version) {
    // Version 1 of each is all there is, and all this program knows.
    const std::uint32_t known = std::min<std::uint32_t>(version, 1);
    if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        // A repeated announcement still counts as handled, but the first binding stays, so its
        // pointer is not lost.
        if (globals->manager == nullptr) {
            globals->manager = static_cast<wp_fractional_scale_manager_v1*>(
                wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, known));
        }
        return true;
    }
    if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        if (globals->viewporter == nullptr) {
            globals->viewporter = static_cast<wp_viewporter*>(
                wl_registry_bind(registry, name, &wp_viewporter_interface, known));
        }
        return true;
    }
    return false;
}

void releaseScaleGlobals(ScaleGlobals& globals) {
    if (globals.manager != nullptr) wp_fractional_scale_manager_v1_destroy(globals.manager);
    if (globals.viewporter != nullptr) wp_viewporter_destroy(globals.viewporter);
    globals = ScaleGlobals{};
}

void followSurfaceScale(SurfaceScale* scale, wl_surface* surface, const ScaleGlobals& globals) {
    *scale = SurfaceScale{};
    scale->surface = surface;
    // One global alone is no use: a buffer of fractional scale needs the viewport to bring it back
    // to the logical size.
    if (globals.manager == nullptr || globals.viewporter == nullptr) return;
    scale->viewport = wp_viewporter_get_viewport(globals.viewporter, surface);
    scale->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(globals.manager, surface);
    wp_fractional_scale_v1_add_listener(scale->fractional, &kFractionalScaleListener, scale);
}

void surfaceBufferSize(const SurfaceScale& scale, int width, int height, int integerScale,
                       int* bufferWidth, int* bufferHeight) {
    if (scale.preferred > 0 && scale.viewport != nullptr) {
        *bufferWidth = scaledLength(width, scale.preferred);
        *bufferHeight = scaledLength(height, scale.preferred);
        return;
    }
    *bufferWidth = width * integerScale;
    *bufferHeight = height * integerScale;
}

void applySurfaceScale(SurfaceScale& scale, int width, int height, int integerScale) {
    const bool fractional = scale.preferred > 0 && scale.viewport != nullptr;
    const int bufferScale = fractional ? 1 : integerScale;
    // The record starts at 1, a new surface's own default, so nothing is sent while the scale
    // stays 1.
    if (bufferScale != scale.bufferScale) {
        wl_surface_set_buffer_scale(scale.surface, bufferScale);
        scale.bufferScale = bufferScale;
    }
    // The record holds 0 x 0 for no destination, while the request takes -1 x -1. For 1280 x 720
    // at preferred 180 the buffer is 1920 x 1080 and the destination 1280 x 720.
    const int destinationWidth = fractional ? width : 0;
    const int destinationHeight = fractional ? height : 0;
    if (scale.viewport != nullptr && (destinationWidth != scale.destinationWidth ||
                                      destinationHeight != scale.destinationHeight)) {
        // -1 x -1 unsets it: the surface's size then follows the buffer and its scale again.
        wp_viewport_set_destination(scale.viewport, fractional ? width : -1,
                                    fractional ? height : -1);
        scale.destinationWidth = destinationWidth;
        scale.destinationHeight = destinationHeight;
    }
}

int surfaceScale120(const SurfaceScale& scale, int integerScale) {
    return scale.preferred > 0 && scale.viewport != nullptr ? scale.preferred : 120 * integerScale;
}

void releaseSurfaceScale(SurfaceScale& scale) {
    if (scale.fractional != nullptr) wp_fractional_scale_v1_destroy(scale.fractional);
    if (scale.viewport != nullptr) wp_viewport_destroy(scale.viewport);
    // Clearing the pointers makes a second release do nothing.
    scale = SurfaceScale{};
}
