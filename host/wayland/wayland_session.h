#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/wayland/dismissal_input.h"
#include "host/wayland/lock_input.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/surface_scale.h"

struct zwlr_layer_shell_v1;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct ext_session_lock_manager_v1;

// One output as the compositor announces it, with the surface the saver draws on it.
struct WaylandOutput {
    std::uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int scale = 1;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;  // how its picture is turned on the device
    // Where the output lies in the compositor's layout, in logical pixels: pointer positions on
    // different outputs compare only in this one space.
    int logicalX = 0;
    int logicalY = 0;
    // Its size in that space (xdg-output's word for it), else its mode's pixels over its scale:
    // what a fullscreen or layer surface on it gets where the compositor configures 0 x 0.
    int logicalWidth = 0;
    int logicalHeight = 0;
    int modeWidth = 0;
    int modeHeight = 0;
    bool described = false;  // its first done has come: name and scale are known
    OutputSurface surface;
};

// The connection and the globals the saver uses. The outputs live on the heap, each where its
// listeners' data pointer finds it, until the compositor removes it.
struct WaylandSession {
    bool useSeat = true;   // false for a wallpaper, which takes no input
    bool forLock = false;  // the seat's input goes to the lock, not to the saver's dismissal
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    ext_session_lock_manager_v1* lockManager = nullptr;
    ScaleGlobals scaling;  // fractional scales, where the compositor has them
    wl_seat* seat = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> outputs;
    // Outputs removed since the frame loop last looked; their surfaces still need releasing
    // with the GL context at hand.
    std::vector<std::unique_ptr<WaylandOutput>> removedOutputs;
    DismissalInput input;
    LockInput lockInput;
};

// Connects to the compositor WAYLAND_DISPLAY names and learns its globals and outputs (two
// round trips, each given answerMilliseconds: a socket that accepts but never speaks Wayland
// must not hold the program). False with problem set when there is none to connect to, it
// does not answer in time or it lacks a compositor global, and also when a stop signal came
// meanwhile; the session is then closed again.
bool openWaylandSession(WaylandSession* session, int answerMilliseconds, std::string* problem);

// A round trip of at most milliseconds, also when the compositor does not answer; whether it
// answered.
bool roundTripWithin(WaylandSession& session, int milliseconds);

// The output's size in the compositor's layout, in logical pixels; 0 x 0 while unknown.
void outputLogicalSize(const WaylandOutput& output, int* width, int* height);

// Releases whatever the session holds, each only when it is there, output surfaces excepted:
// those go with the GL context, before this.
void closeWaylandSession(WaylandSession& session);

// Releases the output's protocol objects, each only when it is there, and clears them; its
// surface must have gone first.
void releaseWaylandOutput(WaylandOutput& output);

// The output that surface belongs to, or null.
WaylandOutput* outputOfSurface(WaylandSession& session, wl_surface* surface);
