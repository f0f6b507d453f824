// A stand-in for the system's PASSWORD.CPL. VORLANE_PASSWORD_ANSWERS lists the answers of
// successive calls ("0" refuses, anything else accepts; the last one repeats), counted by the
// lines already in the log, since the saver frees the library after every call.
// VORLANE_PASSWORD_CURSOR_JUMP "dx,dy" moves the cursor by that much before answering, the
// way a hand on the mouse would while typing the password.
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

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    const int call = loggedLineCount();
    const bool answer = answerFor(call);
    const bool isSaverWindow = window != nullptr && window == FindWindowA("OpenGL", "SaverWindow");
    char line[1024];
    std::snprintf(line, sizeof(line), "VerifyScreenSavePwd saver-window=%s cursor=%s answer=%d %s",
                  isSaverWindow ? "yes" : "no", cursorName(GetCursor()), answer ? 1 : 0,
                  ownModulePath(reinterpret_cast<const void*>(&answerFor)).c_str());
    jumpCursor();
    appendLogLine(line);
    return answer ? TRUE : FALSE;
}
