#pragma once

#include <windows.h>

// Everything the saver window procedure does for messages other than WM_CREATE and
// WM_DESTROY: dismissal by input, the cursor, the swallowed system commands and the close
// gate. Returns the message's result (DefWindowProcA's where the message goes on to it).
LRESULT handleSaverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
