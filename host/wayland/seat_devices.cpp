/*
 * Keeps one pointer, one keyboard and one touch object in step with what a seat offers.
 * followSeatCapabilities compares each announced capability with the object held in SeatDevices,
 * and releaseDevices lets all three go; a null field means that none is held.
 */
#include "host/wayland/seat_devices.h"

void followSeatCapabilities(SeatDevices& devices, wl_seat* seat, std::uint32_t capabilities,
                            const SeatDeviceListeners& listeners) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    // Acts only on a change, so a repeated announcement does not make a second object.
    if (pointer && devices.pointer == nullptr) {
        devices.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(devices.pointer, listeners.pointer, listeners.data);
    } else if (!pointer && devices.pointer != nullptr) {
        // The release requests exist from version 3 of wl_seat on, so the seat has to be bound at
        // that or higher.
        wl_pointer_release(devices.pointer);
        devices.pointer = nullptr;
    }
    if (keyboard && devices.keyboard == nullptr) {
        devices.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(devices.keyboard, listeners.keyboard, listeners.data);
    } else if (!keyboard && devices.keyboard != nullptr) {
        wl_keyboard_release(devices.keyboard);
        devices.keyboard = nullptr;
    }
    if (touch && devices.touch == nullptr) {
        devices.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(devices.touch, listeners.touch, listeners.data);
    } else if (!touch && devices.touch != nullptr) {
        wl_touch_release(devices.touch);
        devices.touch = nullptr;
    }
}

// A second call does nothing, since each released field is null again.
void releaseDevices(SeatDevices& devices) {
    if (devices.pointer != nullptr) {
        wl_pointer_release(devices.pointer);
        devices.pointer = nullptr;
    }
    if (devices.keyboard != nullptr) {
        wl_keyboard_release(devices.keyboard);
        devices.keyboard = nullptr;
    }
    if (devices.touch != nullptr) {
        wl_touch_release(devices.touch);
        devices.touch = nullptr;
    }
}
