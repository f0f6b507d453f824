#pragma once

#include <windows.h>

// Runs the Preview or Saver window: creates it, draws a frame whenever no message waits and
// returns once the window has been destroyed and everything it made is released.
void runSaverWindow(HWND parent, int showCommand);

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
