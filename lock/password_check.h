#pragma once

#include <memory>
#include <string>

#include "lock/password_entry.h"

// Checks what was typed at the lock's prompt with PAM, for the user running the program, on a
// thread of its own so that the drawing goes on while PAM works (a wrong password takes PAM a
// few seconds). One check at a time; the caller polls a file descriptor for the result.

// The PAM service: /etc/pam.d/vorlane, which the package installs.
constexpr const char* kPamService = "vorlane";

enum class CheckResult {
    Accepted,  // the password is the user's and the account may log in
    Refused,   // a wrong password, or an account that may not log in
    Error,     // PAM could not check it (no service, a module that fails, no memory)
};

struct PasswordCheckerState;

struct PasswordChecker {
    std::unique_ptr<PasswordCheckerState> state;

    PasswordChecker();
    ~PasswordChecker();  // waits for a check that is running to end, then stops the thread
    PasswordChecker(const PasswordChecker&) = delete;
    PasswordChecker& operator=(const PasswordChecker&) = delete;
};

// Starts the checker's thread for the user getpwuid(getuid()) names, with PAM's `service`.
// `configDir` null means PAM's own configuration (/etc/pam.d); a folder there makes PAM read the
// service from that folder alone (pam_start_confdir), for tests with a stack of their own. False,
// with a line in `error`, when the user has no name, no locked memory or no thread can be had:
// the caller must then refuse to lock.
bool createPasswordChecker(PasswordChecker& checker, const char* service, const char* configDir,
                           std::string* error);

// Hands what was typed to the checker and wipes the entry, which is free for new input at once.
// False, leaving the entry as it was, while a check is running or its result not yet taken.
bool beginPasswordCheck(PasswordChecker& checker, PasswordEntry& entry);

// Whether a check has begun whose result has not been taken.
bool passwordCheckPending(const PasswordChecker& checker);

// Readable (POLLIN) once a check's result is in; takePasswordCheckResult makes it quiet again.
int passwordCheckFd(const PasswordChecker& checker);

// True, with the result, once the check that began has ended; the checker is then free for the
// next. The password's copy was wiped before the result came in.
bool takePasswordCheckResult(PasswordChecker& checker, CheckResult* result);

// For tests: the checker's own copy of the password, which must be all zero after each check.
const SecretMemory& passwordCheckMemoryForTest(const PasswordChecker& checker);
