#include "host/linux/stop_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLANE_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORLANE_LEAK_CHECK 1
#endif
#ifdef VORLANE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

volatile std::sig_atomic_t requestedSignal = 0;
int pipeEnds[2] = {-1, -1};
timer_t watchdog;
long watchdogNanoseconds = 0;

// Only async-signal-safe calls: this runs from the handlers as well as from the program.
[[noreturn]] void dieBy(int signalNumber) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    raise(signalNumber);
    // Inside a handler the signal is blocked, so it is pending until now.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signalNumber);
}

void onStopSignal(int signalNumber) {
    if (requestedSignal != 0) dieBy(signalNumber);
    requestedSignal = signalNumber;
    const int savedErrno = errno;
    const char byte = 1;
    if (write(pipeEnds[1], &byte, 1) < 0) {
        // Full or closed: the flag alone still ends the loop at its next look.
    }
    itimerspec arm = {};
    arm.it_value.tv_sec = watchdogNanoseconds / 1000000000L;
    arm.it_value.tv_nsec = watchdogNanoseconds % 1000000000L;
    timer_settime(watchdog, 0, &arm, nullptr);
    errno = savedErrno;
}

void onWatchdog(int) {
    dieBy(requestedSignal != 0 ? static_cast<int>(requestedSignal) : SIGTERM);
}

bool handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Neither handler may run inside the other: each decides alone how the process ends.
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGALRM);
    // No SA_RESTART: a wait in progress ends early, and the loop sees the request at once.
    action.sa_flags = 0;
    return sigaction(signalNumber, &action, nullptr) == 0;
}

}  // namespace

bool installStopRequest(int watchdogMilliseconds, const char** problem) {
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        *problem = "cannot make the pipe for the stop signals";
        return false;
    }
    sigevent notify = {};
    notify.sigev_notify = SIGEV_SIGNAL;
    notify.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &notify, &watchdog) != 0) {
        *problem = "cannot make the timer for the stop signals";
        return false;
    }
    watchdogNanoseconds = static_cast<long>(watchdogMilliseconds) * 1000000L;
    if (!handle(SIGALRM, onWatchdog) || !handle(SIGTERM, onStopSignal) ||
        !handle(SIGINT, onStopSignal)) {
        *problem = "cannot handle the stop signals";
        return false;
    }
    return true;
}

int stopRequestSignal() {
    return requestedSignal;
}

int stopRequestDescriptor() {
    return pipeEnds[0];
}

void endByStopSignal() {
    const itimerspec disarm = {};
    timer_settime(watchdog, 0, &disarm, nullptr);
#ifdef VORLANE_LEAK_CHECK
    // Death by a signal skips LeakSanitizer's check at exit; the teardown is over, so look now.
    __lsan_do_leak_check();
#endif
    dieBy(requestedSignal != 0 ? static_cast<int>(requestedSignal) : SIGTERM);
}
