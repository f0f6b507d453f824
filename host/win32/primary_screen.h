#pragma once

#include <windows.h>

// The full-screen saver covers the primary screen only: at (0, 0), at the primary screen's
// size as the system gives it now.
SIZE primaryScreenSize();

// Moves and sizes the window over the primary screen again where it no longer covers exactly
// that. The desktop can change its size while the saver runs (a resolution change, a monitor
// plugged in, a remote session resized); a window of the old size would leave part of a larger
// screen showing the desktop, where moving the pointer would not end the saver either. A window
// that another program minimised is restored first.
void coverPrimaryScreen(HWND window);
