#include "host/x11/connection_loss.h"

#include <X11/Xlib-xcb.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "host/linux/connection_watchdog.h"

namespace {

constexpr char kLostLine[] = "vorlane: lost the connection to the X server\n";

// Set once before the handlers can run; read by them.
xcb_connection_t* watchedConnection = nullptr;
int watchedDescriptor = -1;
ConnectionWatchdog watchdog;
// Set only while survivesFault runs its call.
sigjmp_buf* faultReturn = nullptr;

bool connectionLost() {
    return watchedConnection != nullptr && (xcb_connection_has_error(watchedConnection) != 0 ||
                                            connectionHungUp(watchedDescriptor));
}

// Xlib would end the process after this returns, with a message of several lines.
int onXlibConnectionFailure(Display*) {
    endAfterLoss(kLostLine);
}

// The handler is reset as it is called, so a fault that is not the connection's happens again
// on return, with the default action.
void onFault(int) {
    if (connectionLost()) endAfterLoss(kLostLine);
    if (faultReturn != nullptr) siglongjmp(*faultReturn, 1);
}

}  // namespace

void endOnLostConnection() {
    XSetIOErrorHandler(onXlibConnectionFailure);
    // A write to a server that has gone must fail as an error that Xlib and xcb see, not end
    // the program by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = onFault;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

bool watchConnection(Display* display, const char** problem) {
    watchedDescriptor = ConnectionNumber(display);
    watchedConnection = XGetXCBConnection(display);
    return startConnectionWatchdog(watchedDescriptor, kLostLine, &watchdog, problem);
}

void reportProblem(const char* problem) {
    if (connectionLost()) endAfterLoss(kLostLine);
    char line[256];
    std::snprintf(line, sizeof line, "vorlane: %s\n", problem);
    sayProblemOnce(line);
}

void stopWatchingConnection() {
    stopConnectionWatchdog(watchdog);
    watchedConnection = nullptr;
    watchedDescriptor = -1;
}

bool survivesFault(void (*call)(void*), void* context) {
    sigjmp_buf here;
    if (sigsetjmp(here, 1) != 0) {
        faultReturn = nullptr;
        return false;
    }
    faultReturn = &here;
    call(context);
    faultReturn = nullptr;
    return true;
}

void raiseFaultAgain() {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);
}
