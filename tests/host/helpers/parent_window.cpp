// A window for the saver's preview to live in, as the system's settings page would give it:
//   parent_window WIDTH HEIGHT [KIND]
// Prints its handle as a decimal number, then runs until the window is closed (WM_CLOSE). KIND
// says what the window is and how the page goes at that close:
//   destroy        (the default) the window is destroyed and the program exits 0
//   exit-process   ExitProcess(0) with the window still up, as a page that quits abruptly
//   terminate      TerminateProcess on itself with the window still up, as a crash would
//   message-only   a message-only window, nowhere on screen; destroyed at close
//   desktop        no window of its own: prints the desktop window's handle and exits 0
//   nested         a child window of that size in a top-level window, as the settings page's
//                  preview area is; prints the child's handle; the child is destroyed at close
// A posted WM_APP shows the window with its wParam as the show command (SW_HIDE 0, SW_SHOW 5,
// SW_MINIMIZE 6, SW_RESTORE 9), as a settings page that is hidden, minimised and shown again;
// WM_APP + 1 moves the top-level window to (wParam, lParam) on the screen, WM_APP + 2 sizes the
// window it is posted to to wParam by lParam (0 by 0 leaves it no client area). Its own thread
// does it, as the page's would.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Ending { Destroy, ExitProcess, Terminate };

Ending ending = Ending::Destroy;

LRESULT CALLBACK parentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE && ending == Ending::ExitProcess) ExitProcess(0);
    if (message == WM_CLOSE && ending == Ending::Terminate) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == WM_APP) {
        ShowWindow(window, static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_APP + 1) {
        SetWindowPos(GetAncestor(window, GA_ROOT), nullptr, static_cast<int>(wParam),
                     static_cast<int>(lParam), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (message == WM_APP + 2) {
        SetWindowPos(window, nullptr, 0, 0, static_cast<int>(wParam), static_cast<int>(lParam),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 320;
    const int height = argc > 2 ? std::atoi(argv[2]) : 240;
    const char* kind = argc > 3 ? argv[3] : "destroy";
    const bool messageOnly = std::strcmp(kind, "message-only") == 0;
    const bool nested = std::strcmp(kind, "nested") == 0;
    if (std::strcmp(kind, "desktop") == 0) {
        std::printf("%lld\n",
                    static_cast<long long>(reinterpret_cast<INT_PTR>(GetDesktopWindow())));
        return 0;
    }
    if (std::strcmp(kind, "exit-process") == 0) {
        ending = Ending::ExitProcess;
    } else if (std::strcmp(kind, "terminate") == 0) {
        ending = Ending::Terminate;
    } else if (!messageOnly && !nested && std::strcmp(kind, "destroy") != 0) {
        std::fprintf(stderr, "parent_window: unknown kind %s\n", kind);
        return 2;
    }

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = parentWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "VorlanePreviewParent";
    if (!RegisterClassA(&windowClass)) return 1;

    const DWORD style = messageOnly ? 0 : WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
    // A nested area gets room round it in its page, as in a settings page.
    const int pageWidth = nested ? width + 64 : width;
    const int pageHeight = nested ? height + 96 : height;
    HWND window = CreateWindowExA(0, "VorlanePreviewParent", "Preview parent", style, 40, 30,
                                  pageWidth, pageHeight, messageOnly ? HWND_MESSAGE : nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    if (nested) {
        window = CreateWindowExA(0, "VorlanePreviewParent", "Preview area",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                                 window, nullptr, windowClass.hInstance, nullptr);
        if (window == nullptr) return 1;
    }
    std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
    std::fflush(stdout);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
