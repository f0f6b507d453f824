#include "host/win32/dismissal.h"

#include "host/win32/password.h"
#include "host/win32/primary_screen.h"
#include "host/win32/saver_globals.h"
#include "host/win32_portable/dismissal_rules.h"

namespace {

// Only the full-screen saver, and only while no password check runs, reacts to input.
bool isArmed(const SaverSettings& settings) {
    return runMode == SaverMode::Saver && !settings.checkingPassword;
}

// The saver never closes on the spot: it asks itself, and the close gate decides.
void requestClose(SaverSettings& settings) {
    settings.closeRequested = true;
    PostMessageA(settings.windowHandle, WM_CLOSE, 0, 0);
}

void beginPasswordCheck(SaverSettings& settings) {
    settings.checkingPassword = true;
    SendMessageA(settings.windowHandle, WM_SETCURSOR, 0, 0);
}

// Movement after a refused password counts from where the cursor is now, so the hand that just
// used the password dialog does not dismiss the saver again at once.
void endPasswordCheck(SaverSettings& settings) {
    settings.checkingPassword = false;
    SendMessageA(settings.windowHandle, WM_SETCURSOR, 0, 0);
    takeCursorAnchor(settings);
}

// The message's own coordinates are client-relative and may be stale; the anchor is a screen
// position. The screen's size is asked here too, since the move may be the one the system made
// with a change of it.
void testMouseMove(SaverSettings& settings) {
    POINT position;
    if (!GetCursorPos(&position)) return;
    const SIZE screen = primaryScreenSize();
    if (pointerMoveEndsSaver(settings.cursorAnchor, position.x, position.y, screen.cx, screen.cy,
                             settings.mouseThreshold, GetTickCount())) {
        requestClose(settings);
    }
}

void runCloseGate(HWND window, SaverSettings& settings) {
    if (!settings.closeRequested || settings.checkingPassword) return;
    if (withinGracePeriod(settings.startTick, GetTickCount(), settings.passwordDelay)) {
        DestroyWindow(window);
        return;
    }
    beginPasswordCheck(settings);
    const bool mayClose = verifyPassword(window);
    endPasswordCheck(settings);
    if (mayClose) DestroyWindow(window);
}

void showArrowCursor() {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

LRESULT handleFullScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                SaverSettings& settings) {
    switch (message) {
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
            if (isArmed(settings) && (wParam & 0xFFFF) == 0) requestClose(settings);
            break;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (isArmed(settings)) requestClose(settings);
            break;
        case WM_MOUSEMOVE:
            if (isArmed(settings)) testMouseMove(settings);
            break;
        case WM_SETCURSOR:
            if (isArmed(settings)) {
                SetCursor(nullptr);
            } else {
                showArrowCursor();
            }
            break;
        case WM_SYSCOMMAND:
            // Whole values on purpose: only these two exact commands are refused.
            if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE) return 0;
            break;
        case WM_CLOSE:
            runCloseGate(window, settings);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void takeCursorAnchor(SaverSettings& settings) {
    POINT position;
    if (!GetCursorPos(&position)) return;
    const SIZE screen = primaryScreenSize();
    settings.cursorAnchor = cursorAnchorAt(position.x, position.y, screen.cx, screen.cy);
}

void watchPointer(SaverSettings& settings) {
    POINT position;
    if (!GetCursorPos(&position)) return;
    const SIZE screen = primaryScreenSize();
    if (heldJumpEndsSaver(settings.cursorAnchor, position.x, position.y, screen.cx, screen.cy,
                          GetTickCount()) &&
        isArmed(settings)) {
        requestClose(settings);
    }
}

LRESULT handleSaverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (runMode == SaverMode::Saver && saverSettings != nullptr) {
        return handleFullScreenMessage(window, message, wParam, lParam, *saverSettings);
    }
    // The preview only shows the picture: input and WM_CLOSE take the default course.
    if (message == WM_SETCURSOR) showArrowCursor();
    return DefWindowProcA(window, message, wParam, lParam);
}
