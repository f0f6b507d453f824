#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "host/wayland/seat_devices.h"

struct WaylandSession;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The seat's input as the saver judges it: a key, a button, a scroll or a touch ends it, and so
// does the pointer once it has gone farther than the threshold from where it first came in.
// In a window, only Escape, q and the close button end it, as in the X11 saver's window.
struct DismissalInput {
    WaylandSession* session = nullptr;  // to place the pointer in the layout
    SeatDevices devices;
    bool anyInputEnds = true;  // false in a window
    bool hideCursor = true;
    std::int32_t thresholdPixels = 50;
    bool anchored = false;  // the pointer has come in, and the anchor is where it did
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    // Where the surface under the pointer lies in the layout, in logical pixels.
    std::int32_t surfaceX = 0;
    std::int32_t surfaceY = 0;
    bool ended = false;
    // In a window, which key was pressed: the keyboard's keymap says so, since a key code
    // means a key only in the keymap that came with it.
    xkb_context* keyContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
};

// Follows the seat's capabilities: takes its pointer, keyboard and touch as they come and
// releases them as they go.
void listenToSeat(wl_seat* seat, DismissalInput* input);

// Releases whatever devices and keymap it holds, each only when it is there, and clears them.
void releaseSeatDevices(DismissalInput& input);
