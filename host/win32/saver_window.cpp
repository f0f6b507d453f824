#include "host/win32/saver_window.h"

#include <memory>
#include <new>

#include "host/win32/dismissal.h"
#include "host/win32/primary_screen.h"
#include "host/win32/saver_globals.h"
#include "host/win32/wgl_context.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"

namespace {

const char kClassName[] = "OpenGL";
const char kWindowTitle[] = "SaverWindow";

// The frame loop covers the primary screen again before every frame, but a modal loop (the
// system's password prompt) keeps it waiting, while its own loop still delivers this timer to
// the saver window; so the window follows the screen then too.
const UINT_PTR kCoverScreenTimer = 1;
const UINT kCoverScreenMilliseconds = 50;

void showError(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_OK);
}

void setScreenSaverRunning(BOOL running) {
    UINT previous = 0;
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, static_cast<UINT>(running), &previous, 0);
}

bool registerSaverClass() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.hInstance = instanceHandle;
    // Where no frame has been drawn yet, the system paints black: the part a window gains when
    // the desktop grows would otherwise show the desktop until the next frame, and no frame is
    // drawn while the password prompt is up.
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0;
}

// The preview takes the size of its parent's whole window rectangle.
SIZE previewSize(HWND parent) {
    RECT rect = {};
    GetWindowRect(parent, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE saverWindowSize(HWND parent) {
    return runMode == SaverMode::Preview ? previewSize(parent) : primaryScreenSize();
}

// A settings page may make its preview area before it gives it a size (0 by 0 at first), or
// size it anew while the preview runs; a preview kept at its first size would show nothing, or
// a part of the picture. So it takes its parent's size again before every look at whether it
// can be seen (a preview still 0 by 0 could never be).
void followPreviewParent(HWND window, HWND parent) {
    const SIZE size = previewSize(parent);
    RECT rect = {};
    if (!GetWindowRect(window, &rect)) return;
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (rect.left == 0 && rect.top == 0 && rect.right == size.cx && rect.bottom == size.cy) return;
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// A preview must live in a window that its settings page owns and closes. The desktop window
// and message-only windows never go away, and a preview ignores input, so a preview inside one
// would run until it is killed; such a parent is refused like one that names no window. Every
// usable parent hangs, through its top-level window, from the desktop.
bool isUsablePreviewParent(HWND parent) {
    HWND topLevel = GetAncestor(parent, GA_ROOT);
    return topLevel != nullptr && GetAncestor(topLevel, GA_PARENT) == GetDesktopWindow();
}

// A full-screen window shown minimised sits off screen, where no input reaches it, so nothing
// could end it: a start minimised (a shortcut set to run minimised) shows it normally instead.
int saverShowCommand(int showCommand) {
    switch (showCommand) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return SW_SHOWNORMAL;
        default:
            return showCommand;
    }
}

HWND createSaverWindow(HWND parent, SIZE size) {
    const bool preview = runMode == SaverMode::Preview;
    const DWORD style = preview ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    return CreateWindowExA(0, kClassName, kWindowTitle, style, 0, 0, size.cx, size.cy,
                           preview ? parent : nullptr, nullptr, instanceHandle, nullptr);
}

// Only the window's real destruction ends the run: a WM_QUIT or WM_DESTROY posted by another
// program would otherwise end the saver past the close gate and its password check. The
// system sends WM_DESTROY, so one that comes through the queue is never genuine.
bool windowDestroyed = false;

// A program that ends without destroying its windows (it exits, is killed or crashes) takes
// them away without the preview inside ever being destroyed through this thread, so no
// WM_DESTROY comes; the preview then watches for its parent itself. The parent's handle is the
// one to ask: the preview's own can outlive its destruction.
bool previewParentGone(HWND previewParent) {
    return previewParent != nullptr && !IsWindow(previewParent);
}

// Whether any of the window's client area lies inside the client area of every window it hangs
// from and on one of the screens. A settings page moved off the desktop, or a parent shrunk to
// nothing, leaves a visible preview with nothing to show. Windows in front of it are not asked:
// Windows has no cheap and sound test for a window covered by others.
bool hasAreaOnScreen(HWND window) {
    RECT area = {};
    if (!GetClientRect(window, &area)) return false;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    HWND desktop = GetDesktopWindow();
    for (HWND parent = GetAncestor(window, GA_PARENT); parent != nullptr && parent != desktop;
         parent = GetAncestor(parent, GA_PARENT)) {
        RECT parentArea = {};
        if (!GetClientRect(parent, &parentArea)) return false;
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&parentArea), 2);
        if (!IntersectRect(&area, &area, &parentArea)) return false;
    }
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const RECT screens = {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return IntersectRect(&area, &area, &screens) != FALSE;
}

// A frame nobody can see is work for nothing: a preview whose settings page is hidden,
// minimised, off every screen or shrunk to nothing would otherwise draw at full rate.
// IsWindowVisible already asks the whole parent chain; a minimised top-level window keeps its
// WS_VISIBLE, so that is asked apart.
bool canBeSeen(HWND window) {
    return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT)) &&
           hasAreaOnScreen(window);
}

// While unseen the loop waits for the next message instead of drawing, but never for long:
// showing the parent again need not send this thread a message, and a parent that went must
// still be noticed.
const DWORD kUnseenWaitMilliseconds = 50;

// The picture fills the window whatever size it has now: the full-screen window follows the
// desktop's size, and the viewport and projection follow the window before the next frame.
void followClientSize(HWND window, Renderer& renderer) {
    RECT client = {};
    if (!GetClientRect(window, &client)) return;
    const int width = static_cast<int>(client.right - client.left);
    const int height = static_cast<int>(client.bottom - client.top);
    if (width != renderer.width || height != renderer.height) renderer.reshape(width, height);
}

// Messages first: a frame is drawn only when the queue is empty. Without a renderer (its
// allocation failed) the loop still serves the window so that it can be dismissed.
void runFrameLoop(HWND window, HWND previewParent, HDC deviceContext, Renderer* renderer) {
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (windowDestroyed) return;
                continue;
            }
            if (message.message == WM_DESTROY) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (previewParentGone(previewParent)) {
            if (!windowDestroyed) DestroyWindow(window);
            return;
        }
        // Windows tells its windows of a new desktop size (WM_DISPLAYCHANGE), but not every
        // system does: under Wine a change that the X server makes itself (xrandr, a monitor
        // plugged in) reaches the screen's metrics and sends no message. So the saver also
        // looks before every frame (and before it asks whether it can be seen, so that a
        // window moved away comes back); it costs two metrics and the window's rectangle.
        if (runMode == SaverMode::Saver) {
            coverPrimaryScreen(window);
            watchPointer(*saverSettings);
        }
        if (previewParent != nullptr) followPreviewParent(window, previewParent);
        if (!canBeSeen(window)) {
            MsgWaitForMultipleObjectsEx(0, nullptr, kUnseenWaitMilliseconds, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
            continue;
        }
        if (renderer != nullptr) {
            followClientSize(window, *renderer);
            renderer->renderFrame(saverSettings->useMirrors != 0);
        }
        SwapBuffers(deviceContext);
        Sleep(10);
    }
}

}  // namespace

void runSaverWindow(HWND parent, int showCommand) {
    if (!registerSaverClass()) {
        showError("RegisterClass() failed:  Cannot register window class.");
        return;
    }
    const bool saver = runMode == SaverMode::Saver;
    if (!saver && !isUsablePreviewParent(parent)) return;
    const SIZE size = saverWindowSize(parent);
    HWND window = createSaverWindow(parent, size);
    if (window == nullptr) return;

    if (saver) setScreenSaverRunning(TRUE);

    HDC deviceContext = GetDC(window);
    const PixelFormatResult format = setSaverPixelFormat(deviceContext);
    if (format != PixelFormatResult::Set) {
        showError(format == PixelFormatResult::ChooseFailed
                      ? "ChoosePixelFormat() failed:  Cannot find a suitable pixel format."
                      : "SetPixelFormat() failed:  Cannot set format specified.");
        ReleaseDC(window, deviceContext);
        if (saver) setScreenSaverRunning(FALSE);
        return;
    }
    HGLRC context = createCurrentContext(deviceContext);

    std::unique_ptr<Renderer> renderer(new (std::nothrow) Renderer(createScene));
    if (renderer) renderer->setUp(static_cast<int>(size.cx), static_cast<int>(size.cy));
    ShowWindow(window, saver ? saverShowCommand(showCommand) : showCommand);
    if (saver) SetTimer(window, kCoverScreenTimer, kCoverScreenMilliseconds, nullptr);

    runFrameLoop(window, saver ? nullptr : parent, deviceContext, renderer.get());

    if (renderer) renderer->tearDown();
    renderer.reset();
    releaseContext(window, deviceContext, context);
    if (saver) setScreenSaverRunning(FALSE);
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            saverSettings->windowHandle = window;
            takeCursorAnchor(*saverSettings);
            saverSettings->startTick = GetTickCount();
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_DISPLAYCHANGE:
            // A change of the desktop is no input, but a smaller screen may have had the
            // system move the pointer into it: the threshold counts from where it stands now.
            if (runMode == SaverMode::Saver) {
                coverPrimaryScreen(window);
                watchPointer(*saverSettings);
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_TIMER:
            if (wParam == kCoverScreenTimer && runMode == SaverMode::Saver) {
                coverPrimaryScreen(window);
                return 0;
            }
            return handleSaverMessage(window, message, wParam, lParam);
        case WM_DESTROY:
            windowDestroyed = true;
            PostQuitMessage(0);
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return handleSaverMessage(window, message, wParam, lParam);
    }
}
