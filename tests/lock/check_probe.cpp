// Checks one password, read from the first line of standard input, with the lock's password
// checker for the user running it, and prints the result: Accepted, Refused or Error (exit
// status 0, 1 or 2; 3 when the checker could not start). For the tests that run it as a user of
// a system of their own, against that system's PAM configuration.
//   check_probe [SERVICE]
#include <poll.h>

#include <cstdio>
#include <string>

#include "lock/password_check.h"

int main(int argc, char** argv) {
    const char* service = argc > 1 ? argv[1] : kPamService;
    PasswordChecker checker;
    std::string error;
    if (!createPasswordChecker(checker, service, nullptr, &error)) {
        std::fprintf(stderr, "check_probe: %s\n", error.c_str());
        return 3;
    }
    PasswordEntry entry;
    if (!createPasswordEntry(entry)) return 3;
    // Byte by byte, as keys would add them: each character whole.
    char character[8] = {};
    std::size_t length = 0;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        if ((c & 0xC0) != 0x80 && length > 0) {
            entryKey(entry, 0x20, character, false);
            length = 0;
        }
        if (length + 1 < sizeof character) character[length++] = static_cast<char>(c);
        character[length] = '\0';
    }
    if (length > 0) entryKey(entry, 0x20, character, false);
    if (!beginPasswordCheck(checker, entry)) return 3;
    CheckResult result = CheckResult::Error;
    for (;;) {
        pollfd fd = {passwordCheckFd(checker), POLLIN, 0};
        if (poll(&fd, 1, -1) == 1 && takePasswordCheckResult(checker, &result)) break;
    }
    const char* names[] = {"Accepted", "Refused", "Error"};
    std::printf("%s\n", names[static_cast<int>(result)]);
    return static_cast<int>(result);
}
