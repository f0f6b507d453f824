#include "host/win32/primary_screen.h"

SIZE primaryScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void coverPrimaryScreen(HWND window) {
    // Minimised (by another program: the saver never minimises itself), the window would sit
    // off screen where no input reaches it, so nothing could end the saver; it is put back as
    // a moved window is. Restoring also gives it the activation again.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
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
