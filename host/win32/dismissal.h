#pragma once

#include <windows.h>

#include "host/win32/saver_settings.h"

// Everything the saver window procedure does for messages other than WM_CREATE and
// WM_DESTROY: dismissal by input, the cursor, the swallowed system commands and the close
// gate. Returns the message's result (DefWindowProcA's where the message goes on to it).
LRESULT handleSaverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the pointer's anchor where the cursor is now, on the primary screen as it is now.
void takeCursorAnchor(SaverSettings& settings);

// Between frames and at a change of the display: takes the pointer's anchor anew where the
// cursor stands when the primary screen's size has changed since it was taken (the system may
// have moved the pointer with the change), and ends the saver for a lone jump of the pointer
// beyond the threshold that has waited its time with the screen unchanged.
void watchPointer(SaverSettings& settings);
