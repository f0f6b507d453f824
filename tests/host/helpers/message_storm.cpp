// Floods the saver window (class "OpenGL", title "SaverWindow") with posted messages:
//   message_storm ROUNDS MESSAGE[,WPARAM[,LPARAM]]...
// Every round posts each listed message once, in the order given. Numbers in C notation
// (WM_CLOSE is 16 or 0x10). Prints how many messages were posted, then exits 0 when all were,
// 3 when the window went before the last one, 1 when there was no window to begin with.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

PostedMessage parseMessage(const char* text) {
    char* end = nullptr;
    PostedMessage posted = {static_cast<UINT>(std::strtoul(text, &end, 0)), 0, 0};
    if (*end == ',') posted.wParam = static_cast<WPARAM>(std::strtoull(end + 1, &end, 0));
    if (*end == ',') posted.lParam = static_cast<LPARAM>(std::strtoll(end + 1, &end, 0));
    return posted;
}

HWND waitForSaverWindow() {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA("OpenGL", "SaverWindow");
        if (window != nullptr || GetTickCount() - start > 10000) return window;
        Sleep(50);
    }
}

// A full queue refuses a post for a moment; a window that is gone refuses it for good.
bool post(HWND window, const PostedMessage& posted) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (PostMessageA(window, posted.message, posted.wParam, posted.lParam)) return true;
        if (!IsWindow(window)) return false;
        Sleep(1);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: message_storm ROUNDS MESSAGE[,WPARAM[,LPARAM]]...\n");
        return 2;
    }
    const long rounds = std::strtol(argv[1], nullptr, 10);
    std::vector<PostedMessage> messages;
    for (int i = 2; i < argc; ++i) messages.push_back(parseMessage(argv[i]));

    HWND window = waitForSaverWindow();
    if (window == nullptr) {
        std::printf("absent\n");
        return 1;
    }
    long posted = 0;
    for (long round = 0; round < rounds; ++round) {
        for (const PostedMessage& message : messages) {
            if (!post(window, message)) {
                std::printf("posted=%ld gone=1\n", posted);
                return 3;
            }
            ++posted;
        }
    }
    std::printf("posted=%ld gone=0\n", posted);
    return 0;
}
