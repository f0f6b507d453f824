#pragma once

#include <wayland-client.h>

#include <cstdint>

struct WaylandSession;

// Where the keyboard's keymap, keys and modifiers go: the lock's editing of the password.
struct LockKeyHandler {
    void* data = nullptr;
    // The keymap text as the compositor hands it (size bytes, the last a NUL).
    void (*keymap)(void* data, const char* text, std::uint32_t size) = nullptr;
    void (*key)(void* data, std::uint32_t key) = nullptr;  // a press; the kernel's key code
    void (*modifiers)(void* data, std::uint32_t depressed, std::uint32_t latched,
                      std::uint32_t locked, std::uint32_t group) = nullptr;
};

// The seat's input over the lock screen. The keyboard's keymap, keys and modifiers go to the
// lock's keys, whatever keyboard comes or goes while locked; the pointer and touch only show
// that someone is there.
struct LockInput {
    WaylandSession* session = nullptr;  // to place the pointer in the layout
    LockKeyHandler keys;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_touch* touch = nullptr;
    std::int32_t thresholdPixels = 50;
    bool anchored = false;  // the pointer has come in, and the anchor is where it did
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t surfaceX = 0;  // where the surface under the pointer lies in the layout
    std::int32_t surfaceY = 0;
    // Someone is there: a key, a button, a scroll, a touch or a pointer move since the lock
    // last looked (which clears it).
    bool active = false;
    // As the saver is ended: a key, a button, a scroll, a touch, or a move past the threshold.
    // Within the grace after the lock, this unlocks.
    bool dismissing = false;
};

// Follows the seat's capabilities: takes its pointer, keyboard and touch as they come and
// releases them as they go.
void listenToLockSeat(wl_seat* seat, LockInput* input);

// Releases whatever devices it holds, each only when it is there, and clears them.
void releaseLockSeatDevices(LockInput& input);
