#pragma once

#include <X11/Xlib.h>

// However the connection to the X server fails, at start-up or later, the saver ends with
// status 1 and one line on standard error, never by a signal.
//
// Xlib reports a failure it sees to an I/O error handler. EGL's X11 platform talks to the
// server through the same connection's xcb half, where no handler hears of it, and Mesa can
// fault on the empty replies a dead connection gives. So a fault is taken for the lost
// connection when xcb has seen the connection fail; any other fault ends the program as it
// would have without the handler.
//
// Call before the display is opened, since Xlib can find the connection gone while it opens
// it; then watchConnection once it is open.
void endOnLostConnection();

void watchConnection(Display* display);
