#include "host/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace {

constexpr int kOwnWindowWidth = 800;
constexpr int kOwnWindowHeight = 600;

// Written by the error handler, read by windowLost on the same thread.
bool xErrorSeen = false;

int recordXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The primary monitor's area as RandR knows it; the whole screen when there is no RandR or
// no primary output with a monitor attached.
ScreenArea primaryScreenArea(Display* display, int screen) {
    ScreenArea area;
    area.width = DisplayWidth(display, screen);
    area.height = DisplayHeight(display, screen);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
        return area;
    }
    const Window root = RootWindow(display, screen);
    const RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary == 0) return area;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return area;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary);
    if (output != nullptr && output->crtc != 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
        if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
            area.x = crtc->x;
            area.y = crtc->y;
            area.width = static_cast<int>(crtc->width);
            area.height = static_cast<int>(crtc->height);
        }
        if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    }
    if (output != nullptr) XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return area;
}

// Asks the window manager for no decorations and the fullscreen state, before mapping.
void askForBorderlessFullscreen(Display* display, Window window) {
    struct MotifHints {
        unsigned long flags;
        unsigned long functions;
        unsigned long decorations;
        long inputMode;
        unsigned long status;
    };
    MotifHints hints = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&fullscreen), 1);
}

bool makeOwnWindow(Display* display, bool fullscreen, const XVisualInfo* visual, SaverWindow* out) {
    const int screen = visual->screen;
    const Window root = RootWindow(display, screen);
    ScreenArea area;
    area.width = kOwnWindowWidth;
    area.height = kOwnWindowHeight;
    if (fullscreen) area = primaryScreenArea(display, screen);

    out->colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    // No background: the server clears nothing, so the first image is the first frame.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = out->colormap;
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    out->window = XCreateWindow(
        display, root, area.x, area.y, static_cast<unsigned int>(area.width),
        static_cast<unsigned int>(area.height), 0, visual->depth, InputOutput, visual->visual,
        CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (out->window == 0) return false;

    XStoreName(display, out->window, "Vorlane");
    XClassHint classHint;
    char name[] = "vorlane";
    char className[] = "Vorlane";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(display, out->window, &classHint);
    XSizeHints sizeHints;
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = area.x;
    sizeHints.y = area.y;
    sizeHints.width = area.width;
    sizeHints.height = area.height;
    XSetWMNormalHints(display, out->window, &sizeHints);
    out->deleteWindowAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, out->window, &out->deleteWindowAtom, 1);
    if (fullscreen) askForBorderlessFullscreen(display, out->window);

    XMapRaised(display, out->window);
    out->ownWindow = true;
    out->width = area.width;
    out->height = area.height;
    return true;
}

bool useExistingWindow(Display* display, Window window, SaverWindow* out) {
    XWindowAttributes attributes;
    xErrorSeen = false;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || xErrorSeen) return false;
    // Our own event mask on someone else's window: resizes and its destruction.
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    if (xErrorSeen) return false;
    out->window = window;
    out->width = attributes.width;
    out->height = attributes.height;
    return true;
}

}  // namespace

void installXErrorTrap() {
    XSetErrorHandler(recordXError);
}

bool openSaverWindow(Display* display, const SaverOptions& options, const XVisualInfo* visual,
                     SaverWindow* out, const char** problem) {
    out->display = display;
    switch (options.target) {
        case DrawTarget::OwnWindow:
        case DrawTarget::Fullscreen:
            if (visual == nullptr) {
                *problem = "the display offers no OpenGL visual";
                return false;
            }
            if (!makeOwnWindow(display, options.target == DrawTarget::Fullscreen, visual, out)) {
                *problem = "cannot make a window";
                return false;
            }
            return true;
        case DrawTarget::RootWindow:
            if (!useExistingWindow(display, DefaultRootWindow(display), out)) {
                *problem = "cannot use the root window";
                return false;
            }
            return true;
        case DrawTarget::GivenWindow:
            if (!useExistingWindow(display, options.windowId, out)) {
                *problem = "no such window";
                return false;
            }
            return true;
    }
    return false;
}

void takeWindowEvents(SaverWindow& window, WindowEvents* events) {
    while (XPending(window.display) > 0) {
        XEvent event;
        XNextEvent(window.display, &event);
        if (event.xany.window != window.window) continue;
        switch (event.type) {
            case ConfigureNotify:
                if (event.xconfigure.width != window.width ||
                    event.xconfigure.height != window.height) {
                    window.width = event.xconfigure.width;
                    window.height = event.xconfigure.height;
                    events->resized = true;
                }
                break;
            case DestroyNotify:
                events->gone = true;
                break;
            case KeyPress: {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (window.ownWindow && (key == XK_Escape || key == XK_q)) {
                    events->closeRequested = true;
                }
                break;
            }
            case ClientMessage:
                if (window.ownWindow && event.xclient.format == 32 &&
                    static_cast<Atom>(event.xclient.data.l[0]) == window.deleteWindowAtom) {
                    events->closeRequested = true;
                }
                break;
            default:
                break;
        }
    }
}

bool windowLost(SaverWindow& window) {
    if (!xErrorSeen) return false;
    // Errors still on their way belong to earlier requests, not to the question below.
    XSync(window.display, False);
    xErrorSeen = false;
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(window.display, window.window, &attributes);
    return found == 0 || xErrorSeen;
}

void closeSaverWindow(SaverWindow& window, bool gone) {
    if (window.ownWindow && !gone && window.window != 0) {
        XDestroyWindow(window.display, window.window);
    }
    if (window.colormap != 0) XFreeColormap(window.display, window.colormap);
    window.window = 0;
    window.colormap = 0;
    XSync(window.display, False);
}
