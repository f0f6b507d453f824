#include "host/wayland/lock_daemon.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

[[noreturn]] void waitForWord(int readEnd, pid_t locker) {
    char word = 0;
    ssize_t got = -1;
    do {
        got = read(readEnd, &word, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) _exit(0);
    // The locker ended without locking, and said why on the same standard error.
    int status = 0;
    while (waitpid(locker, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

bool daemonizeUntilLocked(int* readyDescriptor, const char** problem) {
    int ends[2] = {-1, -1};
    // Close-on-exec: PAM's helpers must not hold the end and keep the first process waiting.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *problem = "cannot make the pipe for -daemonize";
        return false;
    }
    const pid_t locker = fork();
    if (locker < 0) {
        *problem = "cannot start the process for -daemonize";
        return false;
    }
    if (locker > 0) {
        close(ends[1]);
        waitForWord(ends[0], locker);
    }
    close(ends[0]);
    // Out of the caller's session and process group, and off its terminal's input and standard
    // output; standard error stays, for the one line that says why it could not lock.
    setsid();
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, 0);
        dup2(nothing, 1);
        close(nothing);
    }
    *readyDescriptor = ends[1];
    return true;
}

void announceLocked(int* readyDescriptor) {
    if (*readyDescriptor < 0) return;
    const char word = 1;
    ssize_t written = -1;
    do {
        written = write(*readyDescriptor, &word, 1);
    } while (written < 0 && errno == EINTR);
    close(*readyDescriptor);
    *readyDescriptor = -1;
}
