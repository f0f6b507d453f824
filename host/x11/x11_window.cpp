/*
 * Makes or adopts the X window that the saver draws in, follows its state through events, and
 * finds out when it has gone. Failed requests are reported late and only set one flag, xErrorSeen,
 * so the error trap must be installed before the functions that read it. Those functions force a
 * round trip with XSync where they must know which request failed. A frame loop can take the
 * waiting events, test whether the window can be seen or is lost, and sleep in waitForEvents until
 * more arrive.
 */
#include "host/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "host/x11/monitor_choice.h"

namespace {

constexpr int kOwnWindowWidth = 800;
constexpr int kOwnWindowHeight = 600;

// Written by the error handler, read by windowLost on the same thread.
bool xErrorSeen = false;

// Notes only that some request failed, not which one or on which window; windowLost and
// windowExists ask the server to find out. Xlib ignores the value returned.
int recordXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

// RandR's monitors (1.5 and later), as plain records; none without RandR 1.5.
std::vector<MonitorRecord> randrMonitors(Display* display, Window root) {
    std::vector<MonitorRecord> records;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XRRGetMonitors needs version 1.5: 1.4 is turned away here, while 1.5 and 2.0 pass.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
        return records;
    }
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors == nullptr) return records;
    for (int i = 0; i < count; ++i) {
        MonitorRecord record;
        record.area = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        record.primary = monitors[i].primary != 0;
        records.push_back(record);
    }
    XRRFreeMonitors(monitors);
    return records;
}

// Empty when the extension is missing or inactive, which lets the choice fall through to the whole
// screen.
std::vector<ScreenArea> xineramaScreens(Display* display) {
    std::vector<ScreenArea> areas;
    int eventBase = 0;
    int errorBase = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) {
        return areas;
    }
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens == nullptr) return areas;
    for (int i = 0; i < count; ++i) {
        areas.push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
    }
    XFree(screens);
    return areas;
}

// Gathers all three sources and leaves the choice to chooseFullscreenArea. An empty list goes in
// with a count of zero, and its pointer may then be null.
ScreenArea fullscreenArea(Display* display, int screen) {
    const std::vector<MonitorRecord> monitors = randrMonitors(display, RootWindow(display, screen));
    const std::vector<ScreenArea> screens = xineramaScreens(display);
    const ScreenArea whole = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    return chooseFullscreenArea(monitors.data(), static_cast<int>(monitors.size()), screens.data(),
                                static_cast<int>(screens.size()), whole);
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
    // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so each field
    // is a long and the count below is 5.
    MotifHints hints = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    // Setting the property directly works only before the window is mapped; afterwards a window
    // manager expects a client message instead.
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&fullscreen), 1);
}

// Builds the window on the visual's own screen, sets all the hints, and maps it last so that the
// window manager finds them in place.
bool makeOwnWindow(Display* display, bool fullscreen, const XVisualInfo* visual, SaverWindow* out) {
    const int screen = visual->screen;
    const Window root = RootWindow(display, screen);
    ScreenArea area;
    area.width = kOwnWindowWidth;
    area.height = kOwnWindowHeight;
    // Replaces the position as well as the size, so the window starts on the chosen monitor, which
    // need not be at 0,0.
    if (fullscreen) area = fullscreenArea(display, screen);

    // The visual may differ from the root's, and a window needs a colormap made for its own
    // visual.
    out->colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    // No background: the server clears nothing, so the first image is the first frame.
    attributes.background_pixmap = None;
    // Needed along with the colormap when the depth differs from the root's: the inherited border
    // would make the server refuse the window with BadMatch.
    attributes.border_pixel = 0;
    attributes.colormap = out->colormap;
    attributes.event_mask = KeyPressMask | StructureNotifyMask | VisibilityChangeMask;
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
    // Marks the place and size as the user's wish, which window managers tend to respect more than
    // a program's.
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = area.x;
    sizeHints.y = area.y;
    sizeHints.width = area.width;
    sizeHints.height = area.height;
    XSetWMNormalHints(display, out->window, &sizeHints);
    out->deleteWindowAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Makes the window manager's close arrive as a ClientMessage, which takeWindowEvents turns
    // into closeRequested. Without it, closing the window would usually cut the X connection.
    XSetWMProtocols(display, out->window, &out->deleteWindowAtom, 1);
    if (fullscreen) askForBorderlessFullscreen(display, out->window);

    XMapRaised(display, out->window);
    out->ownWindow = true;
    // The size asked for; if the window manager grants another, ConfigureNotify corrects it.
    out->width = area.width;
    out->height = area.height;
    return true;
}

// Null when the window can be drawn in, otherwise why not.
const char* useExistingWindow(Display* display, Window window, const char* missing,
                              SaverWindow* out) {
    XWindowAttributes attributes;
    // Cleared so that an error from an earlier request is not blamed on this window.
    xErrorSeen = false;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || xErrorSeen) return missing;
    // An input-only window shows nothing: drawing there would go on unseen for ever.
    if (attributes.c_class == InputOnly) return "the window is input-only and cannot be drawn in";
    // Our own event mask on someone else's window: resizes, its destruction, and whether it
    // can be seen at all.
    XSelectInput(display, window, StructureNotifyMask | VisibilityChangeMask);
    // XSelectInput has no reply, so its error would turn up only later; the round trip brings it
    // in before the flag is read.
    XSync(display, False);
    if (xErrorSeen) return missing;
    out->window = window;
    // Read from the server because a window already mapped sends no MapNotify. A window that is
    // mapped under an unmapped parent counts as mapped too.
    out->mapped = attributes.map_state != IsUnmapped;
    out->width = attributes.width;
    out->height = attributes.height;
    return nullptr;
}

}  // namespace

// The handler serves the whole process, not one display.
void installXErrorTrap() {
    XSetErrorHandler(recordXError);
}

bool openSaverWindow(Display* display, const SaverOptions& options, const XVisualInfo* visual,
                     SaverWindow* out, const char** problem) {
    out->display = display;
    switch (options.target) {
        case DrawTarget::OwnWindow:
        case DrawTarget::Fullscreen:
            // Only a window made here needs the visual; the root or a given window already has its
            // own.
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
            *problem = useExistingWindow(display, DefaultRootWindow(display),
                                         "cannot use the root window", out);
            // A null problem is the success value of useExistingWindow.
            return *problem == nullptr;
        case DrawTarget::GivenWindow:
            *problem = useExistingWindow(display, options.windowId, "no such window", out);
            return *problem == nullptr;
    }
    return false;
}

// For a 1920x1080 screen this gives 2073600, but a given window of 3000x2000 raises it to 6000000.
long long largestDrawablePixels(Display* display, const SaverOptions& options) {
    const Screen* screen = DefaultScreenOfDisplay(display);
    long long window = 0;
    XWindowAttributes attributes;
    // If the given window cannot be looked up, the default screen's size stands.
    if (options.target == DrawTarget::GivenWindow &&
        XGetWindowAttributes(display, options.windowId, &attributes) != 0) {
        screen = attributes.screen;
        // Widened before multiplying, so that a large window does not overflow int.
        window = static_cast<long long>(attributes.width) * attributes.height;
    }
    const long long whole = static_cast<long long>(WidthOfScreen(screen)) * HeightOfScreen(screen);
    return window > whole ? window : whole;
}

void takeWindowEvents(SaverWindow& window, WindowEvents* events) {
    // XPending also flushes the output and reads what the socket holds; XNextEvent cannot block
    // while it reports an event.
    while (XPending(window.display) > 0) {
        XEvent event;
        XNextEvent(window.display, &event);
        if (event.xany.window != window.window) continue;
        switch (event.type) {
            case ConfigureNotify:
                // ConfigureNotify comes for moves as well, so only a changed size counts as a
                // resize. After several in one call, the last size stands.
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
            case MapNotify:
                window.mapped = true;
                break;
            case UnmapNotify:
                window.mapped = false;
                break;
            case VisibilityNotify:
                window.fullyObscured = event.xvisibility.state == VisibilityFullyObscured;
                break;
            case KeyPress: {
                // Index 0 is the key's unshifted symbol, so q closes with Shift or Caps Lock on
                // too.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (window.ownWindow && (key == XK_Escape || key == XK_q)) {
                    events->closeRequested = true;
                }
                break;
            }
            case ClientMessage:
                // The first data item names the protocol, so only the close request passes here.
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

bool windowCanBeSeen(const SaverWindow& window) {
    return window.mapped && !window.fullyObscured;
}

bool windowExists(Display* display, Window window) {
    // Errors still on their way belong to earlier requests, not to the question below.
    XSync(display, False);
    // An error from before the question is kept aside and put back below, so that windowLost still
    // learns of it.
    const bool seenBefore = xErrorSeen;
    xErrorSeen = false;
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0 && !xErrorSeen;
    // A missing window also leaves the flag set, which makes the next windowLost ask the server.
    xErrorSeen = seenBefore || !exists;
    return exists;
}

// Costs no round trip until an error has been recorded, so it is cheap to call every frame.
bool windowLost(SaverWindow& window) {
    if (!xErrorSeen) return false;
    // Errors still on their way belong to earlier requests, not to the question below.
    XSync(window.display, False);
    // Cleared before the question: if the window is still there, the old error is settled and
    // later calls return early again.
    xErrorSeen = false;
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(window.display, window.window, &attributes);
    return found == 0 || xErrorSeen;
}

// An adopted window is left alone, since it belongs to someone else. The colormap is freed even
// when the window has gone, because destroying a window does not free it. Zeroing both ids keeps a
// second call from freeing them twice.
void closeSaverWindow(SaverWindow& window, bool gone) {
    if (window.ownWindow && !gone && window.window != 0) {
        XDestroyWindow(window.display, window.window);
    }
    if (window.colormap != 0) XFreeColormap(window.display, window.colormap);
    window.window = 0;
    window.colormap = 0;
    XSync(window.display, False);
}

void waitForEvents(Display* display, int stopDescriptor, std::int64_t microseconds) {
    // Requests still in Xlib's buffer could be what the answer waits for.
    XFlush(display);
    // Events that Xlib has already read are no longer on the socket, so ppoll would sleep through
    // them.
    if (XEventsQueued(display, QueuedAlready) > 0) return;
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
    timespec timeout;
    // Splits the time for ppoll: 1500000 microseconds become 1 second and 500000000 nanoseconds.
    timeout.tv_sec = static_cast<time_t>(microseconds / 1000000);
    timeout.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000L;
    // Without a stop descriptor only the X connection is watched.
    const nfds_t count = stopDescriptor >= 0 ? 2 : 1;
    // A timeout or an interrupting signal gives no positive count, and the function just returns;
    // X events are left for takeWindowEvents.
    if (ppoll(watched, count, &timeout, nullptr) > 0 && count == 2 &&
        (watched[1].revents & POLLIN) != 0) {
        char drained[16];
        // Empties the descriptor so that the next wait does not return at once. The loop ends only
        // when a read yields nothing, so the descriptor must be non-blocking.
        while (read(stopDescriptor, drained, sizeof drained) > 0) {
        }
    }
}
