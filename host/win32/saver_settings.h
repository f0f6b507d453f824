#pragma once

#include <windows.h>

#include "host/win32_portable/pointer_anchor.h"

// The host's settings together with the saver window's dismissal state.
struct SaverSettings {
    HWND windowHandle = nullptr;
    DWORD passwordDelay = 15;   // seconds
    LONG mouseThreshold = 50;   // pixels
    CursorAnchor cursorAnchor;  // screen position, and the primary screen's size then
    DWORD startTick = 0;        // GetTickCount() at the window's creation
    bool checkingPassword = false;
    bool closeRequested = false;
    DWORD useMirrors = 1;  // non-zero means on
};

void readSystemSettings(SaverSettings& settings);
void readOwnSettings(SaverSettings& settings);
void writeOwnSettings(const SaverSettings& settings);
