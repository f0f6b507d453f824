#pragma once
// The saver's windows as an X client sees them, for the tests that run it on X servers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <cstring>
#include <vector>

#include "tests/x11/x_error_trap.h"

// The mapped windows under the root that carry the saver's class. Any of them may go while it
// looks; such a one is left out, and the caller looks again.
inline std::vector<Window> saverWindows(Display* display) {
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        bool saver = false;
        const bool there = withXErrorsTrapped(display, [&] {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0) return;
            if (attributes.map_state != IsViewable) return;
            XClassHint hint;
            if (XGetClassHint(display, children[i], &hint) == 0) return;
            saver = hint.res_name != nullptr && std::strcmp(hint.res_name, "vorlane") == 0;
            if (hint.res_name != nullptr) XFree(hint.res_name);
            if (hint.res_class != nullptr) XFree(hint.res_class);
        });
        if (there && saver) found.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
}
