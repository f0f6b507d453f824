#pragma once
// The saver's windows as an X client sees them, for the tests that run it on X servers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <cstring>
#include <vector>

// The mapped windows under the root that carry the saver's class.
inline std::vector<Window> saverWindows(Display* display) {
    std::vector<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        if (attributes.map_state != IsViewable) continue;
        XClassHint hint;
        if (XGetClassHint(display, children[i], &hint) != 0) {
            if (std::strcmp(hint.res_name, "vorlane") == 0) found.push_back(children[i]);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}
