#include "host/linux/connection_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr short kHangUp = POLLHUP | POLLRDHUP | POLLERR;

void* watch(void* argument) {
    const auto* watchdog = static_cast<const ConnectionWatchdog*>(argument);
    // Only the hang-up is asked for, never POLLIN: the data on the socket belongs to the
    // connection's own reader, and this thread must neither take it nor wake for it.
    pollfd watched[2] = {{watchdog->watched, POLLRDHUP, 0}, {watchdog->wake[0], POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        if ((watched[0].revents & kHangUp) != 0) endAfterLoss(watchdog->line);
        if (watched[1].revents != 0 || (watched[0].revents & POLLNVAL) != 0) return nullptr;
    }
}

void closeDescriptor(int& descriptor) {
    if (descriptor < 0) return;
    close(descriptor);
    descriptor = -1;
}

}  // namespace

bool connectionHungUp(int descriptor) {
    pollfd watched = {descriptor, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & kHangUp) != 0;
}

namespace {

// Who has the one line of the process: nobody yet, a loss (which writes it and ends the
// process), or the program's own problem, being written or written.
enum LineState : int { kLineFree, kLineForLoss, kProblemBeingSaid, kProblemSaid };
std::atomic<int> lineState{kLineFree};

void writeLine(const char* line) {
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

}  // namespace

void endAfterLoss(const char* line) {
    int expected = kLineFree;
    if (lineState.compare_exchange_strong(expected, kLineForLoss)) {
        writeLine(line);
        _exit(1);
    }
    // The program's own line is out, or on its way: the loss ends the process without another.
    while (lineState.load() == kProblemBeingSaid) sched_yield();
    if (lineState.load() == kProblemSaid) _exit(1);
    // Another thread saw the loss at the same moment and is ending the process.
    for (;;) pause();
}

bool sayProblemOnce(const char* line) {
    int expected = kLineFree;
    if (!lineState.compare_exchange_strong(expected, kProblemBeingSaid)) return false;
    writeLine(line);
    lineState.store(kProblemSaid);
    return true;
}

bool startConnectionWatchdog(int descriptor, const char* line, ConnectionWatchdog* out,
                             const char** problem) {
    out->line = line;
    // A duplicate of our own: the descriptor number stays ours even if the connection's owner
    // closes its copy while the thread still waits.
    out->watched = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (out->watched < 0 || pipe2(out->wake, O_CLOEXEC) != 0) {
        stopConnectionWatchdog(*out);
        *problem = "cannot watch the connection to the display server";
        return false;
    }
    // Every signal stays with the program's own thread, which alone knows what to do with a
    // stop request; the watchdog's thread starts with all of them blocked.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const int failed = pthread_create(&out->thread, nullptr, watch, out);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failed != 0) {
        stopConnectionWatchdog(*out);
        *problem = "cannot start the thread that watches the display server";
        return false;
    }
    out->running = true;
    return true;
}

void stopConnectionWatchdog(ConnectionWatchdog& watchdog) {
    if (watchdog.running) {
        const char byte = 1;
        ssize_t sent = 0;
        do {
            sent = write(watchdog.wake[1], &byte, 1);
        } while (sent < 0 && errno == EINTR);
        pthread_join(watchdog.thread, nullptr);
        watchdog.running = false;
    }
    closeDescriptor(watchdog.wake[0]);
    closeDescriptor(watchdog.wake[1]);
    closeDescriptor(watchdog.watched);
}
