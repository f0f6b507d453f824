#pragma once
// A Wayland client of the test's own, beside the saver on the same compositor. On a headless
// compositor the seat has no devices, so it has no pointer and no keyboard for any client;
// this client adds a virtual pointer and a virtual keyboard, as an input method or a remote
// desktop does, and then swaymsg's cursor commands and wtype reach the saver. It can also show
// a plain window that counts the buttons pressed on it.
#include <wayland-client.h>

#include <cstdint>
#include <string>

#include "tests/wayland/compositor.h"

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;

struct TestClient {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_virtual_pointer_v1* virtualPointer = nullptr;
    zwp_virtual_keyboard_v1* virtualKeyboard = nullptr;
    // The window, when shown.
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    wl_pointer* pointer = nullptr;
    int width = 0;  // of the buffer shown
    int height = 0;
    int askedWidth = 0;  // as shown, when the compositor leaves the size to the window
    int askedHeight = 0;
    int configuredWidth = 0;  // as the compositor's last configure says, 0 when it leaves it
    int configuredHeight = 0;
    std::uint32_t colour = 0;
    bool configured = false;
    int buttonsPressed = 0;  // on the window
    // Whether the compositor offers fractional scales (wp_fractional_scale_manager_v1).
    bool offersFractionalScale = false;
};

// Connects and adds the virtual devices (the keyboard only when withKeyboard); false with
// problem set when the compositor lacks them.
bool connectTestClient(const Compositor& compositor, TestClient* out, const char** problem,
                       bool withKeyboard = true);

// Adds the virtual keyboard, its keymap the layout of XKB's symbols given (pc+us, pc+de, …);
// one the client already has goes first. Waits for the compositor to have it.
bool addTestKeyboard(TestClient& client, const char* symbols = "pc+us");

// Gives the virtual keyboard a new keymap (as a change of layout does); the keys typed after it
// mean what the new one says.
bool setTestKeymap(TestClient& client, const char* symbols);

// Takes the virtual keyboard away, and waits for the compositor to have it.
bool removeTestKeyboard(TestClient& client);

// Shows a toplevel (app id "vorlane-test-window") filled with one colour (0xRRGGBB).
bool showTestWindow(TestClient& client, int width, int height, std::uint32_t colour);

// Asks the compositor to show the window full screen on its output, or no longer.
bool setTestWindowFullscreen(TestClient& client, bool fullscreen);

// Reads and handles what the compositor has sent, waiting at most timeoutMilliseconds.
bool pumpTestClient(TestClient& client, int timeoutMilliseconds);

// The virtual pointer as a mouse: moved by (dx, dy) layout pixels, put at (x, y) of a layout
// width × height, a button (Linux's BTN_LEFT and so on) pressed and released, or the wheel turned
// a notch; each sent as one frame, and true once the compositor has had it.
bool moveTestPointer(TestClient& client, double dx, double dy);
bool placeTestPointer(TestClient& client, int x, int y, int width, int height);
bool clickTestPointer(TestClient& client, std::uint32_t button);
bool scrollTestPointer(TestClient& client);

// Types text on the virtual keyboard, a press and a release a character, Shift held for capitals
// and the characters above the digits (the keymap is pc+us; other characters are refused), then
// waits for the compositor to have it all. "\n" is Return, "\b" BackSpace, "\x1b" Escape.
bool typeOnTestKeyboard(TestClient& client, const std::string& text);

// Presses (or releases) one key, by its evdev code, and waits for the compositor to have it.
bool pressTestKey(TestClient& client, std::uint32_t evdevCode, bool pressed);

void disconnectTestClient(TestClient& client);
