#pragma once

#include <wayland-client.h>

#include <cstdint>

// The pointer, keyboard and touch a seat offers, each held only while its capability lasts.
struct SeatDevices {
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_touch* touch = nullptr;
};

// What each device's events go to, and the data they are given.
struct SeatDeviceListeners {
    const wl_pointer_listener* pointer;
    const wl_keyboard_listener* keyboard;
    const wl_touch_listener* touch;
    void* data;
};

// Takes the devices the capabilities name that it does not hold yet, and releases those they
// no longer name.
void followSeatCapabilities(SeatDevices& devices, wl_seat* seat, std::uint32_t capabilities,
                            const SeatDeviceListeners& listeners);

// Releases whatever devices it holds and clears them.
void releaseDevices(SeatDevices& devices);
