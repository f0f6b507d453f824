#pragma once
// Requests on windows that a test does not own: the saver's own window, another test's or any
// other client's may go between two requests, and Xlib's default handler would then end the
// whole test program on the error that comes back.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

inline int& trappedXError() {
    static int code = Success;
    return code;
}

inline int recordXError(Display*, XErrorEvent* error) {
    if (trappedXError() == Success) trappedXError() = error->error_code;
    return 0;
}

// Makes the requests under a handler that keeps the first error instead of ending the program,
// and tells whether the server took them all. A window that went (BadWindow, BadDrawable, or
// BadMatch from one unmapped right then) is "not there (yet)" and the caller looks again; any
// other error is a fault of the test's own requests and fails it.
template <typename Requests>
bool withXErrorsTrapped(Display* display, Requests requests) {
    // Errors of the requests before these are theirs, not these ones'.
    XSync(display, False);
    trappedXError() = Success;
    const XErrorHandler previous = XSetErrorHandler(recordXError);
    requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    const int code = trappedXError();
    if (code != Success && code != BadWindow && code != BadDrawable && code != BadMatch) {
        ADD_FAILURE() << "X error " << code << " on a window of another client";
    }
    return code == Success;
}
