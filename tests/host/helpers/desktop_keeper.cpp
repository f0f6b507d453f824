// Keeps the test's Wine desktop in use from the start of an end-to-end test to its end:
//   desktop_keeper
// Wine closes a desktop a second after its last user has gone, and a program that starts while
// it closes can fail; the test's programs start a moment apart, so one user stays all along. A
// message-only window shows nothing and never takes the focus. Prints "ready" once the window
// exists, then runs until it is ended.
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = CreateWindowExA(0, "STATIC", "desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
