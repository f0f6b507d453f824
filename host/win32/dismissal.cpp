#include "host/win32/dismissal.h"

// Until the dismissal rules land, every message goes to the default handling.
LRESULT handleSaverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}
