// Shows a window of another process with a show command, as a careless or hostile program could:
//   show_window HWND COMMAND
// COMMAND is a decimal SW_ value (SW_SHOWMINIMIZED 2, SW_MINIMIZE 6). ShowWindow on another
// thread's window returns once that thread has shown it. Prints "iconic=0" or "iconic=1", the
// window's state just after (its own program may already have undone the command), and exits 0;
// exits 1 when the handle names no window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: show_window HWND COMMAND\n");
        return 2;
    }
    HWND window = reinterpret_cast<HWND>(std::strtoll(argv[1], nullptr, 10));
    if (!IsWindow(window)) return 1;
    ShowWindow(window, std::atoi(argv[2]));
    std::printf("iconic=%d\n", IsIconic(window) ? 1 : 0);
    return 0;
}
