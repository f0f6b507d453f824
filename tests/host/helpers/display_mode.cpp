// Changes the primary display's mode from a Windows program, as a game or a settings page does:
//   display_mode WIDTH HEIGHT
// ChangeDisplaySettingsEx for the session only (CDS_FULLSCREEN: nothing stored), which tells
// every top-level window with WM_DISPLAYCHANGE. Prints "result=N", the call's result
// (DISP_CHANGE_SUCCESSFUL is 0), and exits 0 when it succeeded, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: display_mode WIDTH HEIGHT\n");
        return 2;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    mode.dmPelsHeight = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    std::printf("result=%ld\n", result);
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}
