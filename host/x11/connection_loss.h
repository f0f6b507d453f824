#pragma once

#include <X11/Xlib.h>

// However the connection to the X server fails, at start-up or later, the saver ends with
// status 1 and one line on standard error, never by a signal and never left spinning.
//
// Xlib reports a failure it sees to an I/O error handler. EGL's X11 platform talks to the
// server through the same connection's xcb half, where no handler hears of it: Mesa can fault
// on the empty replies a dead connection gives, or loop for ever in its present path. So a
// thread of its own watches the socket for the server's hang-up and ends the process from
// there, and a fault is taken for the lost connection when the socket has hung up or xcb has
// seen the connection fail; any other fault ends the program as it would have without the
// handler.
//
// Call endOnLostConnection before the display is opened, since Xlib can find the connection
// gone while it opens it; then watchConnection once it is open, and stopWatchingConnection
// before it is closed.
void endOnLostConnection();

bool watchConnection(Display* display, const char** problem);

// Says why the saver cannot go on, in its one line, once the connection is watched. A problem
// met because the server has gone (no visual, no window) is the lost connection, said as such
// and ended at once; and a loss seen after the line, in the teardown, adds no second one.
void reportProblem(const char* problem);

void stopWatchingConnection();

// Runs call(context); a fault inside it that is not the lost connection's comes back as false
// instead of ending the program, for a call into a library known to fault on one condition
// that the caller can then check. After false nothing of that library may be called again:
// the caller ends the program, and a fault it cannot explain it raises again with
// raiseFaultAgain.
bool survivesFault(void (*call)(void*), void* context);

[[noreturn]] void raiseFaultAgain();
