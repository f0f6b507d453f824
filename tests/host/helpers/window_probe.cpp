// Waits for a window of a class and title and prints what the tests check about it:
//   window_probe CLASS TITLE [PARENT] [TIMEOUT_MS]
// With PARENT (a decimal handle, 0 for none) the window is looked for among that window's
// children, and its position is given in the parent's client coordinates; otherwise among the
// top-level windows, in screen coordinates. Exits 1 when no such window appears in time.
//   window_probe --handle HWND
// describes the window of that handle (decimal) at once, in its parent's client coordinates
// when it is a child; exits 1 when it is no window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: window_probe CLASS TITLE [PARENT] [TIMEOUT_MS]\n"
                     "       window_probe --handle HWND\n");
        return 2;
    }
    const bool byHandle = std::strcmp(argv[1], "--handle") == 0;
    HWND parent = argc > 3 ? reinterpret_cast<HWND>(std::strtoll(argv[3], nullptr, 10)) : nullptr;
    const DWORD timeout = argc > 4 ? static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)) : 10000;

    const DWORD start = GetTickCount();
    HWND window = nullptr;
    if (byHandle) {
        window = reinterpret_cast<HWND>(std::strtoll(argv[2], nullptr, 10));
        if (!IsWindow(window)) window = nullptr;
        if (window != nullptr && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0) {
            parent = GetParent(window);
        }
    }
    while (!byHandle) {
        window = parent != nullptr ? FindWindowExA(parent, nullptr, argv[1], argv[2])
                                   : FindWindowA(argv[1], argv[2]);
        if (window != nullptr || GetTickCount() - start > timeout) break;
        Sleep(50);
    }
    if (window == nullptr) {
        std::printf("absent\n");
        return 1;
    }

    RECT rect = {};
    GetWindowRect(window, &rect);
    if (parent != nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    std::printf(
        "hwnd=%lld x=%ld y=%ld width=%ld height=%ld parent=%lld style=0x%08lx "
        "visible=%d screen=%dx%d pid=%lu\n",
        static_cast<long long>(reinterpret_cast<INT_PTR>(window)), rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top,
        static_cast<long long>(reinterpret_cast<INT_PTR>(GetParent(window))),
        static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
        IsWindowVisible(window) ? 1 : 0, GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN), static_cast<unsigned long>(processId));
    return 0;
}
