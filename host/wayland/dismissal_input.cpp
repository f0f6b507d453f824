/*
 * Turns one Wayland seat's events into a single flag, input.ended, which the handlers here set and
 * never clear. listenToSeat registers the seat listener; the capabilities event then takes or
 * releases the pointer, keyboard and touch, and gives each a listener that shares the same
 * DismissalInput. With anyInputEnds set, a press, a scroll, a touch or a far enough pointer sets
 * the flag. Without it only the keyboard can, through the xkb state built from the compositor's
 * keymap. The DismissalInput must stay at its address for as long as events can be dispatched to
 * these listeners.
 */
#include "host/wayland/dismissal_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "host/common/pointer_threshold.h"
#include "host/wayland/wayland_session.h"

namespace {

// The listeners are registered with the DismissalInput as their data, which is what makes this
// cast valid.
DismissalInput& inputOf(void* data) {
    return *static_cast<DismissalInput*>(data);
}

// The pointer at surface-local (x, y): the anchor when it is the first place it is seen, the
// end of the saver once it is beyond the threshold from there.
void pointerAt(DismissalInput& input, wl_fixed_t x, wl_fixed_t y) {
    // Surface positions start at zero on every output, so the output's origin is added to compare
    // places across outputs: x 10 on an output at logicalX 1920 becomes 1930. wl_fixed_to_int
    // drops the fraction.
    const std::int32_t layoutX = input.surfaceX + wl_fixed_to_int(x);
    const std::int32_t layoutY = input.surfaceY + wl_fixed_to_int(y);
    if (!input.anchored) {
        input.anchored = true;
        input.anchorX = layoutX;
        input.anchorY = layoutY;
        return;
    }
    // The distance counts from the anchor, not from the last event, so slow drift adds up: two
    // moves of 30 to the right leave the pointer 60 from it, past a threshold of 50.
    if (input.anyInputEnds && cursorBeyondThreshold(input.anchorX, input.anchorY, layoutX, layoutY,
                                                    input.thresholdPixels)) {
        input.ended = true;
    }
}

void pointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                  wl_fixed_t x, wl_fixed_t y) {
    DismissalInput& input = inputOf(data);
    // A null surface hides the cursor. It has to be asked for at every enter, with that event's
    // serial, since the cursor image is undefined until the client sets it.
    if (input.hideCursor) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    const WaylandOutput* output = outputOfSurface(*input.session, surface);
    // Set before pointerAt, which adds them. A surface that belongs to no output gets the origin
    // 0, 0, so its positions stay surface-local.
    input.surfaceX = output != nullptr ? output->logicalX : 0;
    input.surfaceY = output != nullptr ? output->logicalY : 0;
    pointerAt(input, x, y);
}

// The anchor outlives a leave, so a pointer crossing to another output goes on being measured from
// where it first came in.
void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}

void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    pointerAt(inputOf(data), x, y);
}

void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t state) {
    DismissalInput& input = inputOf(data);
    // Only the press counts: letting go of a button that was already down when the saver appeared
    // does not end it.
    if (input.anyInputEnds && state == WL_POINTER_BUTTON_STATE_PRESSED) input.ended = true;
}

void pointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
    DismissalInput& input = inputOf(data);
    if (input.anyInputEnds) input.ended = true;
}

// Empty handlers still need their place in the listener: libwayland aborts the process when an
// event arrives for a null entry.
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// Sent from a later version than the one bound; the listener must still have it.
void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// The entries are matched by position, so they must keep the order of the events in the protocol.
const wl_pointer_listener kPointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, pointerAxisValue120};

// Clears both pointers after dropping them, so it can run with nothing held, before a new keymap
// as well as at the end. The context stays, to compile the next keymap.
void releaseKeymap(DismissalInput& input) {
    if (input.keyState != nullptr) {
        xkb_state_unref(input.keyState);
        input.keyState = nullptr;
    }
    if (input.keymap != nullptr) {
        xkb_keymap_unref(input.keymap);
        input.keymap = nullptr;
    }
}

void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size) {
    DismissalInput& input = inputOf(data);
    // Over the saver any key ends it, whatever it means.
    if (input.anyInputEnds || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        // The descriptor is this process's own with each keymap event, so it is closed even when
        // the keymap is not wanted; otherwise each event would leak one.
        close(fd);
        return;
    }
    // The mapping outlives the close that follows. A size of 0 makes mmap fail, and the earlier
    // keymap then stays in use.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    if (input.keyContext == nullptr) input.keyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The old keymap goes before the new one is compiled. If that fails, keyState stays null and
    // no key closes the window until a usable keymap comes.
    releaseKeymap(input);
    if (input.keyContext != nullptr) {
        // size counts the text's closing NUL, which the parser is not given: of 100 bytes mapped,
        // 99 are parsed.
        input.keymap = xkb_keymap_new_from_buffer(
            input.keyContext, static_cast<const char*>(text), size > 0 ? size - 1 : 0,
            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (input.keymap != nullptr) input.keyState = xkb_state_new(input.keymap);
    munmap(text, size);
}

void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

// Escape or q, as in the X11 saver's window.
bool isClosingKey(const DismissalInput& input, std::uint32_t key) {
    if (input.keyState == nullptr) return false;
    // Wayland's key codes are the kernel's; XKB's are 8 more.
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(input.keyState, key + 8);
    // The symbol depends on the modifiers that keyboardModifiers feeds in: Shift or Caps Lock
    // turns q into Q, so both are accepted.
    return symbol == XKB_KEY_Escape || symbol == XKB_KEY_q || symbol == XKB_KEY_Q;
}

void keyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state) {
    DismissalInput& input = inputOf(data);
    // Releases are ignored, so letting go of the key that started the saver does not end it.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // anyInputEnds is tested first because no keymap is loaded in that mode, and isClosingKey
    // would answer false.
    if (input.anyInputEnds || isClosingKey(input, key)) input.ended = true;
}

void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    DismissalInput& input = inputOf(data);
    if (input.keyState != nullptr) {
        // Wayland sends one effective layout, given here as the locked one; the depressed and
        // latched layouts are 0.
        xkb_state_update_mask(input.keyState, depressed, latched, locked, 0, 0, group);
    }
}
void keyboardRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {keyboardKeymap,    keyboardEnter,
                                                keyboardLeave,     keyboardKey,
                                                keyboardModifiers, keyboardRepeatInfo};

void touchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
               wl_fixed_t, wl_fixed_t) {
    DismissalInput& input = inputOf(data);
    if (input.anyInputEnds) input.ended = true;
}

void touchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void touchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void touchFrame(void*, wl_touch*) {}
void touchCancel(void*, wl_touch*) {}
void touchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void touchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {touchDown,   touchUp,    touchMotion,     touchFrame,
                                          touchCancel, touchShape, touchOrientation};

// The event carries the whole set each time, so it is compared with what is held and a repeat
// changes nothing. Capabilities 3 (pointer 1 and keyboard 2) followed by 2 takes both devices,
// then releases the pointer alone.
void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    DismissalInput& input = inputOf(data);
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    if (pointer && input.pointer == nullptr) {
        input.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(input.pointer, &kPointerListener, &input);
    } else if (!pointer && input.pointer != nullptr) {
        wl_pointer_release(input.pointer);
        input.pointer = nullptr;
    }
    if (keyboard && input.keyboard == nullptr) {
        input.keyboard = wl_seat_get_keyboard(seat);
        // Added before control returns to the dispatcher, so the keymap sent for a new keyboard is
        // not missed.
        wl_keyboard_add_listener(input.keyboard, &kKeyboardListener, &input);
    } else if (!keyboard && input.keyboard != nullptr) {
        wl_keyboard_release(input.keyboard);
        input.keyboard = nullptr;
    }
    if (touch && input.touch == nullptr) {
        input.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(input.touch, &kTouchListener, &input);
    } else if (!touch && input.touch != nullptr) {
        wl_touch_release(input.touch);
        input.touch = nullptr;
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

}  // namespace

// Call it before the seat's events are dispatched: the capabilities come soon after the bind, and
// without a listener they would be lost.
void listenToSeat(wl_seat* seat, DismissalInput* input) {
    wl_seat_add_listener(seat, &kSeatListener, input);
}

// The seat's own listener stays in place, so a capabilities event dispatched after this would take
// the devices again.
void releaseSeatDevices(DismissalInput& input) {
    if (input.pointer != nullptr) {
        wl_pointer_release(input.pointer);
        input.pointer = nullptr;
    }
    if (input.keyboard != nullptr) {
        wl_keyboard_release(input.keyboard);
        input.keyboard = nullptr;
    }
    if (input.touch != nullptr) {
        wl_touch_release(input.touch);
        input.touch = nullptr;
    }
    releaseKeymap(input);
    if (input.keyContext != nullptr) {
        xkb_context_unref(input.keyContext);
        input.keyContext = nullptr;
    }
}
