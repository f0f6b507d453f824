// Starts a program with an exact command line, which a Unix shell and Wine's own argument
// quoting could not pass through unchanged, and watches it:
//   launch PROGRAM COMMAND_LINE [TIMEOUT_MS [SHOW_COMMAND]]
// With SHOW_COMMAND (a decimal SW_ value) the program is started with that show command in its
// start-up information, as a shortcut's "Run" setting or `start /min` gives it. In COMMAND_LINE,
// %XX stands for the byte with hex code XX (%09 a tab, %20 a space, %22 a double quote, %25 a
// percent sign). While the program runs, the top-level windows of class "OpenGL" and title
// "SaverWindow" are looked for every 5 ms. Prints
//   exit=N window=seen|none
// and exits 0; a program still running after the timeout (default 10 s) is ended and reported
// as exit=timeout, and the launch exits 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const char* text) {
    std::string result;
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] != '\0' && c[2] != '\0' && hexDigit(c[1]) >= 0 &&
            hexDigit(c[2]) >= 0) {
            result += static_cast<char>(hexDigit(c[1]) * 16 + hexDigit(c[2]));
            c += 2;
        } else {
            result += *c;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch PROGRAM COMMAND_LINE [TIMEOUT_MS [SHOW_COMMAND]]\n");
        return 2;
    }
    std::string commandLine = unescape(argv[2]);
    const DWORD timeout = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 10000;

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    if (argc > 4) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(std::strtoul(argv[4], nullptr, 10));
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "launch: cannot start %s (error %lu)\n", argv[1],
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    CloseHandle(process.hThread);

    const DWORD start = GetTickCount();
    bool windowSeen = false;
    DWORD waited = WAIT_TIMEOUT;
    while (waited == WAIT_TIMEOUT && GetTickCount() - start <= timeout) {
        if (FindWindowA("OpenGL", "SaverWindow") != nullptr) windowSeen = true;
        waited = WaitForSingleObject(process.hProcess, 5);
    }
    const char* seen = windowSeen ? "seen" : "none";
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        std::printf("exit=timeout window=%s\n", seen);
        CloseHandle(process.hProcess);
        return 1;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    std::printf("exit=%lu window=%s\n", static_cast<unsigned long>(exitCode), seen);
    return 0;
}
