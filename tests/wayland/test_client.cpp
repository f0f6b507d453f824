/*
 * Drives a compositor from the outside as a small Wayland client: it shows a window of one colour,
 * counts the button presses that reach it, and plays pointer and keyboard input through virtual
 * devices. Connecting comes first and fills the TestClient that the listeners and the other
 * functions share. Listeners run only while events are dispatched, so a caller that waits for
 * something to happen has to keep pumping. Most input functions end in a roundtrip, so the
 * compositor has handled the requests when they return. Disconnecting takes everything down and
 * empties the struct.
 */
#include "tests/wayland/test_client.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

// The listeners are registered with the TestClient's address as their data, so the struct must not
// move while it is connected.
TestClient& clientOf(void* data) {
    return *static_cast<TestClient*>(data);
}

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t) {
    TestClient& client = clientOf(data);
    // Globals are told apart by interface name, as their numbers differ from one compositor to the
    // next. What is not offered stays null, and the callers check for that.
    auto is = [&](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface)) {
        client.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        // Version 1 is enough here, since solidBuffer needs only a pool and a buffer.
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(wl_seat_interface) && client.seat == nullptr) {
        // The first seat is kept and later ones are passed over. Version 5 is what wl_seat_release
        // needs, and the pointer taken from the seat inherits it.
        client.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
    } else if (is(xdg_wm_base_interface)) {
        client.wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (is(zwlr_virtual_pointer_manager_v1_interface)) {
        client.pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (is(zwp_virtual_keyboard_manager_v1_interface)) {
        client.keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) {
        // Only noted, not bound: this client draws at scale 1 and merely tells that the protocol
        // is there.
        client.offersFractionalScale = true;
    }
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

void wmBasePing(void*, xdg_wm_base* wmBase, std::uint32_t serial) {
    // A client that leaves pings unanswered may be treated as hung, so the same serial goes
    // straight back.
    xdg_wm_base_pong(wmBase, serial);
}

const xdg_wm_base_listener kWmBaseListener = {wmBasePing};

// The smallest keymap a virtual keyboard may carry, with the symbols of a layout; the keys'
// meanings come from it.
bool sendKeymap(zwp_virtual_keyboard_v1* keyboard, const char* symbols) {
    // Only the symbols part varies. With "pc+us" the text ends in include "pc+us" inside the
    // symbols section, and the rest is the evdev key codes with the complete types and
    // compatibility maps.
    const std::string keymap =
        std::string(
            "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include "
            "\"complete\" }; xkb_compatibility { include \"complete\" }; xkb_symbols "
            "{ include \"") +
        symbols + "\" }; };";
    // The protocol passes a keymap as a file descriptor and a size, so the text goes into an
    // anonymous memory file.
    const int fd = memfd_create("vorlane-test-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const size_t size = keymap.size() + 1;  // with its terminating zero
    // A short write counts as failure, and no keymap is sent then, because the compositor would
    // read a cut-off text.
    const bool written = write(fd, keymap.c_str(), size) == static_cast<ssize_t>(size);
    if (written) {
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
    }
    // Closing at once is fine even though the request may not have been flushed yet: libwayland
    // duplicates a descriptor when it queues the request.
    close(fd);
    return written;
}

void pointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void pointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t state) {
    // Presses are counted and releases are not, so one whole click on the window adds 1.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) ++clientOf(data).buttonsPressed;
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// The entries stand in the order of the protocol's events, and the empty ones are needed because
// libwayland aborts on a null entry when its event arrives.
const wl_pointer_listener kPointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, pointerAxisValue120};

void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    TestClient& client = clientOf(data);
    // The seat announces its capabilities again whenever they change, for instance when a virtual
    // device appears, so the null check keeps a second pointer from being made and presses from
    // being counted twice.
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && client.pointer == nullptr) {
        client.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(client.pointer, &kPointerListener, &client);
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
    // Only stored here. The xdg_surface configure that ends the same sequence applies the size.
    // Zero in either direction means that the client is to choose.
    TestClient& client = clientOf(data);
    client.configuredWidth = width;
    client.configuredHeight = height;
}
void toplevelClose(void*, xdg_toplevel*) {}
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {toplevelConfigure, toplevelClose, toplevelBounds,
                                                 toplevelCapabilities};

// A buffer of the window's size in one colour, made once and shown with every configure.
wl_buffer* solidBuffer(TestClient& client) {
    // Four bytes a pixel without padding: a 640 x 480 window has a stride of 2560 and takes
    // 1228800 bytes.
    const int stride = client.width * 4;
    const int size = stride * client.height;
    const int fd = memfd_create("vorlane-test-window", MFD_CLOEXEC);
    // A new memory file is empty, so it must be given its size before it is mapped. Touching pages
    // beyond its end would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels =
        mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::uint32_t* pixel = static_cast<std::uint32_t*>(pixels);
    // The top byte is set to full, though XRGB8888 ignores it: colour 0x00ff00 is stored as
    // 0xff00ff00.
    for (int i = 0; i < client.width * client.height; ++i) pixel[i] = 0xff000000u | client.colour;
    // The pixels are not written again, so the mapping can go. The pool and the descriptor can go
    // too once the buffer exists, as the compositor keeps the memory for as long as the buffer
    // lives.
    munmap(pixels, static_cast<size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, client.width, client.height, stride,
                                                  WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void xdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
    TestClient& client = clientOf(data);
    // The acknowledgement must precede the commit below, which ties the new contents to this
    // configure.
    xdg_surface_ack_configure(xdgSurface, serial);
    // Full screen, the compositor gives the output's size; back, it leaves the size to us.
    const bool given = client.configuredWidth > 0 && client.configuredHeight > 0;
    // Asked for 320 x 240, a window made fullscreen on a 640 x 480 output is configured with 640 x
    // 480 and takes it. Leaving fullscreen with 0 x 0 brings back 320 x 240.
    const int width = given ? client.configuredWidth : client.askedWidth;
    const int height = given ? client.configuredHeight : client.askedHeight;
    // The buffer survives a configure that leaves the size as it was, such as one for a change of
    // focus. A new size drops it, and the null pointer makes the code below build another.
    if (client.buffer != nullptr && (width != client.width || height != client.height)) {
        wl_buffer_destroy(client.buffer);
        client.buffer = nullptr;
    }
    client.width = width;
    client.height = height;
    if (client.buffer == nullptr) client.buffer = solidBuffer(client);
    wl_surface_attach(client.surface, client.buffer, 0, 0);
    // The damage covers the whole window, since a fresh buffer differs everywhere.
    wl_surface_damage(client.surface, 0, 0, client.width, client.height);
    wl_surface_commit(client.surface);
    // Ends the wait in showTestWindow. It is not cleared by later configures.
    client.configured = true;
}

const xdg_surface_listener kXdgSurfaceListener = {xdgSurfaceConfigure};

}  // namespace

// On failure the client keeps what it had obtained so far, and disconnectTestClient can clear up
// any such state, including a display that never opened.
bool connectTestClient(const Compositor& compositor, TestClient* out, const char** problem,
                       bool withKeyboard) {
    out->display = wl_display_connect(compositor.socketPath.c_str());
    if (out->display == nullptr) {
        *problem = "cannot connect to the compositor";
        return false;
    }
    out->registry = wl_display_get_registry(out->display);
    wl_registry_add_listener(out->registry, &kRegistryListener, out);
    // This roundtrip dispatches the registry's globals, so the pointers tested below are settled
    // after it.
    if (wl_display_roundtrip(out->display) < 0) {
        *problem = "the compositor did not answer";
        return false;
    }
    // An event that is dispatched before its object has a listener is dropped, so the listeners go
    // on before the next roundtrip can bring the seat's capabilities.
    if (out->seat != nullptr) wl_seat_add_listener(out->seat, &kSeatListener, out);
    if (out->wmBase != nullptr) xdg_wm_base_add_listener(out->wmBase, &kWmBaseListener, nullptr);
    // The window's globals are not demanded here: a client that only plays input does without
    // them, and showTestWindow checks for the shell and shared memory itself.
    if (out->pointerManager == nullptr || out->keyboardManager == nullptr || out->seat == nullptr) {
        *problem = "the compositor offers no virtual pointer or keyboard";
        return false;
    }
    out->virtualPointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(out->pointerManager, out->seat);
    // The keyboard is optional because its mere presence can change what the seat offers. A test
    // may also add one later with addTestKeyboard.
    if (withKeyboard && !addTestKeyboard(*out)) {
        *problem = "cannot hand the virtual keyboard its keymap";
        return false;
    }
    // Creating the devices returns nothing at once, and a refusal shows up as a connection error,
    // which makes this roundtrip negative.
    if (wl_display_roundtrip(out->display) < 0) {
        *problem = "the compositor refused the virtual devices";
        return false;
    }
    return true;
}

// Returns once the compositor has handled the first picture. The size is a wish that holds as long
// as a configure does not dictate another.
bool showTestWindow(TestClient& client, int width, int height, std::uint32_t colour) {
    if (client.wmBase == nullptr || client.shm == nullptr) return false;
    client.askedWidth = width;
    client.askedHeight = height;
    client.colour = colour;
    client.surface = wl_compositor_create_surface(client.compositor);
    client.xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, client.surface);
    xdg_surface_add_listener(client.xdgSurface, &kXdgSurfaceListener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.xdgSurface);
    xdg_toplevel_add_listener(client.toplevel, &kToplevelListener, &client);
    xdg_toplevel_set_app_id(client.toplevel, "vorlane-test-window");
    // This commit carries no buffer on purpose: it asks for the first configure, and xdg-shell
    // forbids attaching a buffer before that one is acknowledged. xdgSurfaceConfigure then draws.
    wl_surface_commit(client.surface);
    // There is no time limit here. The loop ends when the first configure arrives or the
    // connection breaks.
    while (!client.configured) {
        if (wl_display_dispatch(client.display) < 0) return false;
    }
    // The configure handler only queued its commit, so this roundtrip makes sure the compositor
    // has received the picture.
    return wl_display_roundtrip(client.display) >= 0;
}

// Only sends the wish. The new size comes in a later configure, which the caller has to dispatch,
// for example with pumpTestClient, before the window is redrawn.
bool setTestWindowFullscreen(TestClient& client, bool fullscreen) {
    if (client.toplevel == nullptr) return false;
    if (fullscreen) {
        // A null output leaves the choice of the screen to the compositor.
        xdg_toplevel_set_fullscreen(client.toplevel, nullptr);
    } else {
        xdg_toplevel_unset_fullscreen(client.toplevel);
    }
    return wl_display_flush(client.display) >= 0;
}

// Waits at most the given time for events and dispatches them. A quiet interval still counts as
// success, so false means a broken connection. A timeout of 0 only looks, and a negative one waits
// without limit.
bool pumpTestClient(TestClient& client, int timeoutMilliseconds) {
    // Reading may be announced only while the queue is empty, so waiting events are dispatched
    // first. Otherwise poll could sleep although there is work at hand.
    while (wl_display_prepare_read(client.display) != 0) {
        if (wl_display_dispatch_pending(client.display) < 0) return false;
    }
    // Requests queued by those handlers must leave before the wait, or the compositor would not
    // know that there is something to answer.
    wl_display_flush(client.display);
    pollfd wait = {wl_display_get_fd(client.display), POLLIN, 0};
    if (poll(&wait, 1, timeoutMilliseconds) > 0) {
        if (wl_display_read_events(client.display) < 0) return false;
    } else {
        // An announced read must be either carried out or cancelled. Left open, it would block
        // other readers of the display.
        wl_display_cancel_read(client.display);
    }
    return wl_display_dispatch_pending(client.display) >= 0;
}

namespace {

// Milliseconds of the monotonic clock: 5 s and 250000000 ns give 5250. The 32 bits wrap after
// about 49.7 days, which the protocol's timestamps allow for.
std::uint32_t eventTime() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The frame marks the pointer requests before it as one group that belongs together. The roundtrip
// then waits until the compositor has taken them.
bool sendFrame(TestClient& client) {
    zwlr_virtual_pointer_v1_frame(client.virtualPointer);
    return wl_display_roundtrip(client.display) >= 0;
}

}  // namespace

// A relative move. The protocol's fixed-point numbers have steps of 1/256, so 1.5 is sent as 384
// and finer parts are lost.
bool moveTestPointer(TestClient& client, double dx, double dy) {
    if (client.virtualPointer == nullptr) return false;
    zwlr_virtual_pointer_v1_motion(client.virtualPointer, eventTime(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
    return sendFrame(client);
}

// The position is given as a share of the extent: x 320 with width 640 is halfway across, whatever
// the real size of the layout. Negative coordinates would wrap to huge unsigned ones.
bool placeTestPointer(TestClient& client, int x, int y, int width, int height) {
    if (client.virtualPointer == nullptr) return false;
    zwlr_virtual_pointer_v1_motion_absolute(
        client.virtualPointer, eventTime(), static_cast<std::uint32_t>(x),
        static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
        static_cast<std::uint32_t>(height));
    return sendFrame(client);
}

// Press and release go in frames of their own, so they arrive as two separate events. If the press
// cannot be sent, the release is not tried.
bool clickTestPointer(TestClient& client, std::uint32_t button) {
    if (client.virtualPointer == nullptr) return false;
    zwlr_virtual_pointer_v1_button(client.virtualPointer, eventTime(), button,
                                   WL_POINTER_BUTTON_STATE_PRESSED);
    if (!sendFrame(client)) return false;
    zwlr_virtual_pointer_v1_button(client.virtualPointer, eventTime(), button,
                                   WL_POINTER_BUTTON_STATE_RELEASED);
    return sendFrame(client);
}

// One notch of a wheel, downwards: a distance of 15 along with a step count of 1. The source is
// named first so that it belongs to the same frame.
bool scrollTestPointer(TestClient& client) {
    if (client.virtualPointer == nullptr) return false;
    zwlr_virtual_pointer_v1_axis_source(client.virtualPointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(client.virtualPointer, eventTime(),
                                          WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(15),
                                          1);
    return sendFrame(client);
}

// A keyboard already there is removed first, so the client has at most one. The keymap follows at
// once, because the protocol treats a key sent before it as an error.
bool addTestKeyboard(TestClient& client, const char* symbols) {
    if (client.virtualKeyboard != nullptr && !removeTestKeyboard(client)) return false;
    client.virtualKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        client.keyboardManager, client.seat);
    return sendKeymap(client.virtualKeyboard, symbols) && wl_display_roundtrip(client.display) >= 0;
}

// Changes the layout on the existing device, where addTestKeyboard would replace the device
// itself. Without a keyboard it fails.
bool setTestKeymap(TestClient& client, const char* symbols) {
    return client.virtualKeyboard != nullptr && sendKeymap(client.virtualKeyboard, symbols) &&
           wl_display_roundtrip(client.display) >= 0;
}

// Having nothing to remove counts as success. The pointer is cleared before the roundtrip, so even
// a failed one does not lead to a second destroy on disconnecting.
bool removeTestKeyboard(TestClient& client) {
    if (client.virtualKeyboard == nullptr) return true;
    zwp_virtual_keyboard_v1_destroy(client.virtualKeyboard);
    client.virtualKeyboard = nullptr;
    return wl_display_roundtrip(client.display) >= 0;
}

namespace {

// The evdev codes of pc+us, and whether Shift is needed, for the characters the tests type.
bool usKey(char c, std::uint32_t* code, bool* shift) {
    // Both tables must match column by column, and each row's codes run on from its entry in
    // firsts. 'R' stands in row 1, column 3, which gives 16 + 3 = 19 with Shift. '?' is in row 3,
    // column 9: 44 + 9 = 53, also with Shift.
    static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"",
                                          "ZXCVBNM<>?"};
    static const std::uint32_t firsts[] = {2, 16, 30, 44};
    *shift = false;
    switch (c) {
        case '\n':
            *code = 28;
            return true;
        case '\b':
            *code = 14;
            return true;
        case '\x1b':
            *code = 1;
            return true;
        case ' ':
            *code = 57;
            return true;
        default:
            break;
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; rows[row][column] != '\0'; ++column) {
            if (rows[row][column] != c && shifted[row][column] != c) continue;
            *code = firsts[row] + static_cast<std::uint32_t>(column);
            *shift = shifted[row][column] == c;
            return true;
        }
    }
    // Characters outside the tables, such as a tab or a backslash, have no key here, and the code
    // is left as the caller set it.
    return false;
}

// A plain counter instead of a clock, shared by all clients of the process, so that successive key
// events carry rising times even within one millisecond.
std::uint32_t keyTime = 1;

}  // namespace

// Press and release are separate calls, so a test can hold a key down between them. No modifier
// state is sent along.
bool pressTestKey(TestClient& client, std::uint32_t evdevCode, bool pressed) {
    if (client.virtualKeyboard == nullptr) return false;
    zwp_virtual_keyboard_v1_key(
        client.virtualKeyboard, keyTime++, evdevCode,
        pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    return wl_display_roundtrip(client.display) >= 0;
}

bool typeOnTestKeyboard(TestClient& client, const std::string& text) {
    constexpr std::uint32_t kShiftMask = 1;  // Shift is pc+us's first modifier
    if (client.virtualKeyboard == nullptr) return false;
    for (char c : text) {
        std::uint32_t code = 0;
        bool shift = false;
        // An unknown character ends the typing with false, but the keys before it have already
        // been queued and may still arrive.
        if (!usKey(c, &code, &shift)) return false;
        // The modifier state is sent directly instead of pressing a Shift key, and is cleared
        // after the release. "aB" thus sends a plain key, then the mask, the second key and an
        // empty mask.
        if (shift) zwp_virtual_keyboard_v1_modifiers(client.virtualKeyboard, kShiftMask, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(client.virtualKeyboard, keyTime++, code,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(client.virtualKeyboard, keyTime++, code,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        if (shift) zwp_virtual_keyboard_v1_modifiers(client.virtualKeyboard, 0, 0, 0, 0);
    }
    return wl_display_roundtrip(client.display) >= 0;
}

// Children go before what they were made from: xdg-shell treats it as an error when an xdg_surface
// is destroyed before its toplevel, or the shell global before its surfaces.
void disconnectTestClient(TestClient& client) {
    if (client.display == nullptr) return;
    if (client.pointer != nullptr) wl_pointer_release(client.pointer);
    if (client.buffer != nullptr) wl_buffer_destroy(client.buffer);
    if (client.toplevel != nullptr) xdg_toplevel_destroy(client.toplevel);
    if (client.xdgSurface != nullptr) xdg_surface_destroy(client.xdgSurface);
    if (client.surface != nullptr) wl_surface_destroy(client.surface);
    if (client.virtualKeyboard != nullptr) zwp_virtual_keyboard_v1_destroy(client.virtualKeyboard);
    if (client.virtualPointer != nullptr) zwlr_virtual_pointer_v1_destroy(client.virtualPointer);
    if (client.keyboardManager != nullptr) {
        zwp_virtual_keyboard_manager_v1_destroy(client.keyboardManager);
    }
    if (client.pointerManager != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(client.pointerManager);
    }
    if (client.wmBase != nullptr) xdg_wm_base_destroy(client.wmBase);
    if (client.seat != nullptr) wl_seat_release(client.seat);
    if (client.shm != nullptr) wl_shm_destroy(client.shm);
    if (client.compositor != nullptr) wl_compositor_destroy(client.compositor);
    if (client.registry != nullptr) wl_registry_destroy(client.registry);
    wl_display_disconnect(client.display);
    // With the display null again a second call returns at once, and the struct can be connected
    // anew with its counters and flags back at their defaults.
    client = TestClient();
}
