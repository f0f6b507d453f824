// Posts a message to a window of another process:
//   post_message HWND MESSAGE [WPARAM [LPARAM]]
// All numbers decimal (WM_CLOSE is 16). Exits 0 when the message was posted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: post_message HWND MESSAGE [WPARAM [LPARAM]]\n");
        return 2;
    }
    HWND window = reinterpret_cast<HWND>(std::strtoll(argv[1], nullptr, 10));
    const UINT message = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
    const WPARAM wParam = argc > 3 ? static_cast<WPARAM>(std::strtoull(argv[3], nullptr, 10)) : 0;
    const LPARAM lParam = argc > 4 ? static_cast<LPARAM>(std::strtoll(argv[4], nullptr, 10)) : 0;
    return PostMessageA(window, message, wParam, lParam) ? 0 : 1;
}
