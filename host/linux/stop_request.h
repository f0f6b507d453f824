#pragma once

// SIGTERM (how xscreensaver ends its hacks) and SIGINT ask the saver to stop. The frame loop
// sees the request, the program tears down, and then ends by the very signal, as a process
// without a handler would have, so that whoever sent it sees "killed by SIGTERM".
//
// An X server that does not answer can hold the program in an Xlib call for ever, in a swap,
// a sync or the closing of the display, and no loop would ever see the request. So the request
// also arms a watchdog: if the teardown has not finished by then, the process ends by the
// signal at once, without it. A second request ends it at once too.

// Installs the handlers and makes the watchdog's timer; false, with problem set, on failure.
bool installStopRequest(int watchdogMilliseconds, const char** problem);

// The signal that asked for the stop, or 0 while none has.
int stopRequestSignal();

// Becomes readable once a stop has been requested, so a wait for X events can include it.
int stopRequestDescriptor();

// After the teardown: disarms the watchdog and ends the process by the stop signal.
[[noreturn]] void endByStopSignal();
