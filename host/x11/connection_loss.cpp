#include "host/x11/connection_loss.h"

#include <X11/Xlib-xcb.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Set once before the handlers can run; read by them.
xcb_connection_t* watchedConnection = nullptr;

[[noreturn]] void reportLostConnection() {
    static const char kMessage[] = "vorlane: lost the connection to the X server\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(written);
    // No teardown: it could only wait on, or write to, the dead connection.
    _exit(1);
}

// Xlib would end the process after this returns, with a message of several lines.
int onXlibConnectionFailure(Display*) {
    reportLostConnection();
}

// The handler is reset as it is called, so a fault that is not the connection's happens again
// on return, with the default action.
void onFault(int) {
    if (watchedConnection != nullptr && xcb_connection_has_error(watchedConnection) != 0) {
        reportLostConnection();
    }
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

void watchConnection(Display* display) {
    watchedConnection = XGetXCBConnection(display);
}
