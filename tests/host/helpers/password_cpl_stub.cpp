// A stand-in for the system's PASSWORD.CPL. VORLANE_PASSWORD_ANSWERS lists the answers of
// successive calls ("0" refuses, anything else accepts; the last one repeats), counted by the
// lines already in the log, since the saver frees the library after every call.
// VORLANE_PASSWORD_CURSOR_JUMP "dx,dy" moves the cursor by that much before answering, the
// way a hand on the mouse would while typing the password. VORLANE_PASSWORD_HOLD names a file:
// the call then shows a prompt of its own (a window of class "VorlanePasswordPrompt", title
// "Password") and runs its message loop, as the system's modal dialog does, until that file
// exists; only then does it answer.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/host/helpers/stub_log.h"

namespace {

const char* cursorName(HCURSOR cursor) {
    if (cursor == nullptr) return "hidden";
    return cursor == LoadCursorA(nullptr, IDC_ARROW) ? "arrow" : "other";
}

bool answerFor(int call) {
    const std::string answers = environmentValue("VORLANE_PASSWORD_ANSWERS");
    if (answers.empty()) return true;
    const std::size_t index = static_cast<std::size_t>(call);
    return answers[index < answers.size() ? index : answers.size() - 1] != '0';
}

void jumpCursor() {
    const std::string jump = environmentValue("VORLANE_PASSWORD_CURSOR_JUMP");
    int dx = 0;
    int dy = 0;
    POINT position;
    if (std::sscanf(jump.c_str(), "%d,%d", &dx, &dy) == 2 && GetCursorPos(&position)) {
        SetCursorPos(position.x + dx, position.y + dy);
    }
}

const UINT_PTR kHoldTimer = 1;

LRESULT CALLBACK promptProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kHoldTimer) {
        const std::string hold = environmentValue("VORLANE_PASSWORD_HOLD");
        if (GetFileAttributesA(hold.c_str()) != INVALID_FILE_ATTRIBUTES) DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The thread's messages, the saver window's included, go through this loop while it runs: the
// saver's own loop waits, as under the system's dialog.
void holdPrompt(HWND owner) {
    if (environmentValue("VORLANE_PASSWORD_HOLD").empty()) return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = promptProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = "VorlanePasswordPrompt";
    RegisterClassA(&windowClass);
    HWND prompt = CreateWindowExA(WS_EX_TOPMOST, "VorlanePasswordPrompt", "Password",
                                  WS_POPUP | WS_BORDER | WS_VISIBLE, 20, 20, 160, 60, owner,
                                  nullptr, windowClass.hInstance, nullptr);
    if (prompt == nullptr) return;
    SetTimer(prompt, kHoldTimer, 50, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    UnregisterClassA("VorlanePasswordPrompt", windowClass.hInstance);
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    const int call = loggedLineCount();
    const bool answer = answerFor(call);
    const bool isSaverWindow = window != nullptr && window == FindWindowA("OpenGL", "SaverWindow");
    char line[1024];
    std::snprintf(line, sizeof(line), "VerifyScreenSavePwd saver-window=%s cursor=%s answer=%d %s",
                  isSaverWindow ? "yes" : "no", cursorName(GetCursor()), answer ? 1 : 0,
                  ownModulePath(reinterpret_cast<const void*>(&answerFor)).c_str());
    holdPrompt(window);
    jumpCursor();
    appendLogLine(line);
    return answer ? TRUE : FALSE;
}
