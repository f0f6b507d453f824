#include "host/win32/primary_screen.h"

SIZE primaryScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void coverPrimaryScreen(HWND window) {
    // The size comes from the system, never from a message that told of a change: anyone may
    // post such a message, and a stale or forged size must not uncover the desktop.
    const SIZE size = primaryScreenSize();
    RECT rect = {};
    if (GetWindowRect(window, &rect) && rect.left == 0 && rect.top == 0 && rect.right == size.cx &&
        rect.bottom == size.cy) {
        return;
    }
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}
