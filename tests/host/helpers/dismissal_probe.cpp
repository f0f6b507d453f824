// Reads what the dismissal and dialog tests check from outside the saver:
//   dismissal_probe gone CLASS TITLE MS   waits up to MS for the window to go
//   dismissal_probe cursor                prints whether a cursor shows: hidden or showing
//   dismissal_probe check TITLE ID        prints the check state of dialog TITLE's control ID
//   dismissal_probe center TITLE ID       prints the screen position of that control's middle
//   dismissal_probe running               prints the system's screen-saver-running flag: 0 or 1
// The cursor is the foreground input's, which a preview shares with its parent; another
// process's cursor image can't be read, so only whether one shows is told.
// A class or title of "-" matches any. Exit code 0 on success, 1 when the window is missing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* orAny(const char* text) {
    return std::strcmp(text, "-") == 0 ? nullptr : text;
}

bool waitUntilGone(const char* windowClass, const char* title, DWORD timeout) {
    const DWORD start = GetTickCount();
    while (FindWindowA(orAny(windowClass), orAny(title)) != nullptr) {
        if (GetTickCount() - start > timeout) return false;
        Sleep(50);
    }
    return true;
}

HWND dialogControl(const char* title, const char* id) {
    HWND dialog = FindWindowA("#32770", title);
    return dialog == nullptr ? nullptr : GetDlgItem(dialog, std::atoi(id));
}

int printCursor() {
    CURSORINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    if (!GetCursorInfo(&info)) return 1;
    const bool showing = (info.flags & CURSOR_SHOWING) != 0 && info.hCursor != nullptr;
    std::printf("%s\n", showing ? "showing" : "hidden");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* command = argv[1];
    if (std::strcmp(command, "gone") == 0 && argc == 5) {
        return waitUntilGone(argv[2], argv[3], static_cast<DWORD>(std::atol(argv[4]))) ? 0 : 1;
    }
    if (std::strcmp(command, "cursor") == 0) return printCursor();
    if (std::strcmp(command, "running") == 0) {
        BOOL running = FALSE;
        if (!SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0)) return 1;
        std::printf("%d\n", running ? 1 : 0);
        return 0;
    }
    if (std::strcmp(command, "check") == 0 && argc == 4) {
        HWND control = dialogControl(argv[2], argv[3]);
        if (control == nullptr) return 1;
        std::printf("%lld\n", static_cast<long long>(SendMessageA(control, BM_GETCHECK, 0, 0)));
        return 0;
    }
    if (std::strcmp(command, "center") == 0 && argc == 4) {
        HWND control = dialogControl(argv[2], argv[3]);
        RECT rect;
        if (control == nullptr || !GetWindowRect(control, &rect)) return 1;
        std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return 0;
    }
    return 2;
}
