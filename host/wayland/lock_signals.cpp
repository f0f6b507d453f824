/*
 * Turns SIGUSR1 into a flag that remembers the request and a pipe byte that wakes a poll. The flag
 * is never reset, so once asked, the unlock stays asked.
 */
#include "host/wayland/lock_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t unlockAsked = 0;
int pipeEnds[2] = {-1, -1};

void onUnlockSignal(int) {
    unlockAsked = 1;
    // The write may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = 1;
    if (write(pipeEnds[1], &byte, 1) < 0) {
        // Full: the flag alone is enough, and the pipe is readable already.
    }
    errno = savedErrno;
}

}  // namespace

bool installUnlockSignal(const char** problem) {
    // Non-blocking, so a full pipe cannot hang the handler and an empty one ends the draining
    // loop.
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        *problem = "cannot make the pipe for SIGUSR1";
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onUnlockSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGUSR1, &action, nullptr) != 0) {
        *problem = "cannot handle SIGUSR1";
        return false;
    }
    return true;
}

int unlockSignalDescriptor() {
    return pipeEnds[0];
}

bool unlockSignalCame() {
    // Emptied, so that a wait that includes the pipe waits again.
    char bytes[16];
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    // Read after draining: a signal landing in between leaves its byte for the next wait.
    return unlockAsked != 0;
}

void ignoreStopSignals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &ignore, nullptr);
}
