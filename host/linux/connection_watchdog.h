#pragma once

#include <pthread.h>

// Ends the process with one line and status 1 as soon as the display server's end of a
// connection hangs up, whatever the program's own thread is doing at that moment.
//
// Mesa's window-system code can keep going on a connection that has died: on X11, EGL's
// software present path asks xcb for the largest request it may send, gets 0 from the dead
// connection and then loops for ever cutting the frame into chunks of no lines. No check in the
// frame loop is reached again from there. A thread of its own that only waits for the hang-up,
// and never calls GL or the window system's library, is not held by whatever holds the other.
struct ConnectionWatchdog {
    pthread_t thread = {};
    bool running = false;
    int watched = -1;            // our own duplicate of the connection's descriptor
    int wake[2] = {-1, -1};      // written to stop the thread
    const char* line = nullptr;  // the whole line, newline included
};

// Starts watching descriptor, the socket of the connection; line is written to standard error
// before the process ends. False, with problem set, when the thread cannot be had.
bool startConnectionWatchdog(int descriptor, const char* line, ConnectionWatchdog* out,
                             const char** problem);

// Stops the thread and releases what it held, each only when it is there. Call before the
// connection is closed, so that the program's own goodbye is not taken for a hang-up.
void stopConnectionWatchdog(ConnectionWatchdog& watchdog);

// Whether the server's end of the socket has hung up, without waiting and without reading
// anything; safe to call from a signal handler.
bool connectionHungUp(int descriptor);

// The process says one line at most when it ends for a loss or a problem, whichever is seen
// first: a server that goes while the program reports a problem of its own, or two threads
// that see the loss at once, must not give two lines.

// Writes the line and ends the process with status 1, without any teardown, which could only
// wait on or write to a dead connection, or call into a library left in a broken state; after
// the program's own line (sayProblemOnce) it ends the process without another. Safe to call
// from a signal handler and from any thread.
[[noreturn]] void endAfterLoss(const char* line);

// Writes the program's own line (a whole line, newline included) unless a line has been
// written already; false then.
bool sayProblemOnce(const char* line);
