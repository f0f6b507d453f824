// Moves a window of another process, as a hostile or careless program could:
//   move_window HWND X Y
// Prints "moved" and exits 0 once the window's own thread has made the move (SetWindowPos on
// another thread's window returns when that thread has); exits 1 when the handle names no
// window or the move fails.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: move_window HWND X Y\n");
        return 2;
    }
    HWND window = reinterpret_cast<HWND>(std::strtoll(argv[1], nullptr, 10));
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    if (!IsWindow(window)) return 1;
    if (!SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        return 1;
    }
    std::printf("moved\n");
    return 0;
}
