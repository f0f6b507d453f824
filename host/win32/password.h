#pragma once

#include <windows.h>

// The system's screen-saver password services, loaded only from the system directory. Where the
// libraries or their entries don't exist, the saver may always close and the change does
// nothing.

// True when the saver may close: the platform has no screen-saver password of its own (NT), the
// system's library is missing, or the user gave the password.
bool verifyPassword(HWND window);

// Lets the user change the system's screen-saver password, owned by `parent`.
void changePassword(HWND parent);
