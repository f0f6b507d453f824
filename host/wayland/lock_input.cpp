/*
 * Turns one Wayland seat's events on the lock's surfaces into two flags and a stream of key
 * callbacks. active says the user did something, be it a small pointer move; dismissing says it
 * was a key, a button, a scroll, a touch or a pointer beyond the threshold. Both are only set
 * here, never cleared. Keymaps, key presses and modifiers go on to the handler in input.keys, and
 * nothing here interprets them. listenToLockSeat starts it all, and the capabilities event then
 * takes and releases the devices, whose listeners share the one LockInput.
 */
#include "host/wayland/lock_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include "host/common/pointer_threshold.h"
#include "host/wayland/wayland_session.h"

namespace {

LockInput& inputOf(void* data) {
    return *static_cast<LockInput*>(data);
}

// The first position only becomes the anchor and sets no flag. After that, with thresholdPixels at
// 50, a motion to 5 pixels away sets active alone, and one to 60 pixels away sets dismissing too.
void pointerAt(LockInput& input, wl_fixed_t x, wl_fixed_t y, bool moved) {
    const std::int32_t layoutX = input.surfaceX + wl_fixed_to_int(x);
    const std::int32_t layoutY = input.surfaceY + wl_fixed_to_int(y);
    if (!input.anchored) {
        input.anchored = true;
        input.anchorX = layoutX;
        input.anchorY = layoutY;
        return;
    }
    if (moved) input.active = true;
    // Measured from the fixed anchor and for an enter as well, so moved decides about active only.
    if (cursorBeyondThreshold(input.anchorX, input.anchorY, layoutX, layoutY,
                              input.thresholdPixels)) {
        input.dismissing = true;
    }
}

// For input that needs no threshold: one press, scroll step or touch sets both flags.
void touched(LockInput& input) {
    input.active = true;
    input.dismissing = true;
}

void pointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                  wl_fixed_t x, wl_fixed_t y) {
    LockInput& input = inputOf(data);
    // The cursor is hidden at each enter, with the serial of that enter, because the compositor
    // does not keep an earlier choice.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    const WaylandOutput* output = outputOfSurface(*input.session, surface);
    // pointerAt adds this origin, so it must be set first. Layout positions let one anchor serve
    // all outputs; an unknown surface counts as lying at 0, 0.
    input.surfaceX = output != nullptr ? output->logicalX : 0;
    input.surfaceY = output != nullptr ? output->logicalY : 0;
    // Coming in is no move of the user's: a surface may appear under a pointer at rest.
    pointerAt(input, x, y, false);
}

void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}

void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    pointerAt(inputOf(data), x, y, true);
}

void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t state) {
    // A release alone is not counted, as the button may have gone down before the lock appeared.
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) touched(inputOf(data));
}

void pointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
    touched(inputOf(data));
}

// These events are of no use here, but libwayland aborts on a null listener entry, so each has an
// empty handler.
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Filled by position: the order must stay that of the protocol's events.
const wl_pointer_listener kPointerListener = {
    pointerEnter, pointerLeave,      pointerMotion,   pointerButton,       pointerAxis,
    pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, pointerAxisValue120};

// A keymap may come at any time, from a keyboard that has just appeared too; one that cannot be
// read leaves the keys as they were.
void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size) {
    LockInput& input = inputOf(data);
    // An empty keymap cannot be mapped and is turned away here. The descriptor has to be closed on
    // every path, since each event hands over a new one.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    if (input.keys.keymap != nullptr) {
        // The text is mapped only until this call returns, so a handler that needs it later must
        // copy or compile it now. size is passed as received, with the closing NUL counted.
        input.keys.keymap(input.keys.data, static_cast<const char*>(text), size);
    }
    munmap(text, size);
}

void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

void keyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state) {
    LockInput& input = inputOf(data);
    // The handler hears of presses only, never of releases.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // Both flags are set before the handler runs, and also when there is none.
    input.active = true;
    input.dismissing = true;
    // The code goes on as Wayland sends it, the kernel's number, without the 8 that XKB key codes
    // have on top.
    if (input.keys.key != nullptr) input.keys.key(input.keys.data, key);
}

void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    // Sets no flag: compositors also send the modifiers when a surface gains the keyboard, without
    // the user touching a key.
    const LockKeyHandler& keys = inputOf(data).keys;
    if (keys.modifiers != nullptr) keys.modifiers(keys.data, depressed, latched, locked, group);
}

// Wayland leaves repeating to the client, and the rate is ignored here, so a held key reaches the
// handler once.
void keyboardRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {keyboardKeymap,    keyboardEnter,
                                                keyboardLeave,     keyboardKey,
                                                keyboardModifiers, keyboardRepeatInfo};

void touchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
               wl_fixed_t, wl_fixed_t) {
    touched(inputOf(data));
}

void touchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void touchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void touchFrame(void*, wl_touch*) {}
void touchCancel(void*, wl_touch*) {}
void touchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void touchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {touchDown,   touchUp,    touchMotion,     touchFrame,
                                          touchCancel, touchShape, touchOrientation};

// Each event lists all the seat's present devices. A device is taken when it is listed and not yet
// held, and released when it is held but no longer listed; a second identical event does nothing.
void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    LockInput& input = inputOf(data);
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    if (pointer && input.pointer == nullptr) {
        input.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(input.pointer, &kPointerListener, &input);
    } else if (!pointer && input.pointer != nullptr) {
        wl_pointer_release(input.pointer);
        input.pointer = nullptr;
        // A pointer that comes later may appear anywhere. Without this, its first position could
        // lie beyond the threshold from the old anchor and set dismissing with nobody having moved
        // it.
        input.anchored = false;
    }
    if (keyboard && input.keyboard == nullptr) {
        input.keyboard = wl_seat_get_keyboard(seat);
        // The listener is in place before the next dispatch, so the new keyboard's keymap reaches
        // the handler ahead of its keys.
        wl_keyboard_add_listener(input.keyboard, &kKeyboardListener, &input);
    } else if (!keyboard && input.keyboard != nullptr) {
        // The keymap stays for the next keyboard, which brings its own anyway.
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

// Must come before the seat's events are dispatched, and input must not move or go away while they
// still can be, since the listeners keep its address.
void listenToLockSeat(wl_seat* seat, LockInput* input) {
    wl_seat_add_listener(seat, &kSeatListener, input);
}

// Clearing each pointer makes a second call harmless. input.keys is left alone: what its handler
// built from the keymaps is the handler's to free. The seat listener stays too, so a later
// capabilities event would take devices again.
void releaseLockSeatDevices(LockInput& input) {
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
}
