// Runs the real saver program on X servers of the test's own, where a shared display will not
// do: two heads, RandR monitors, a server that stops answering, windows that it must refuse and
// windows of its own that it must close cleanly.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
// clang-format on
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/linux/software_renderer.h"
#include "tests/support/pinned_cores.h"
#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"
#include "tests/x11/saver_windows.h"
#include "tests/x11/x_error_trap.h"

namespace {

struct Area {
    int x, y, width, height;
    bool operator==(const Area& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Area& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const Area& area) {
    return out << area.width << "x" << area.height << "+" << area.x << "+" << area.y;
}

// Waits for a window of the saver's that was not there before.
Window waitForNewSaverWindow(Display* display, const std::vector<Window>& before,
                             SaverProcess& saver) {
    const double deadline = secondsNow() + 20.0;
    while (secondsNow() < deadline && saver.running()) {
        for (Window window : saverWindows(display)) {
            if (std::find(before.begin(), before.end(), window) == before.end()) return window;
        }
        pause(0.05);
    }
    return 0;
}

// No area (all zero) for a window that has gone.
Area areaOf(Display* display, Window window) {
    Area area = {0, 0, 0, 0};
    withXErrorsTrapped(display, [&] {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) == 0) return;
        area = {attributes.x, attributes.y, attributes.width, attributes.height};
    });
    return area;
}

// Waits until the area of the window shows a drawn picture: many colours where a cleared
// window has one.
bool waitForPictureIn(Display* display, Window window, const Area& area, SaverProcess& saver) {
    const double deadline = secondsNow() + 20.0;
    while (secondsNow() < deadline && saver.running()) {
        XImage* image = nullptr;
        withXErrorsTrapped(display, [&] {
            image = XGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        });
        std::vector<unsigned long> colours;
        for (int y = 0; image != nullptr && y < area.height; y += 8) {
            for (int x = 0; x < area.width; x += 8) colours.push_back(XGetPixel(image, x, y));
        }
        if (image != nullptr) XDestroyImage(image);
        std::sort(colours.begin(), colours.end());
        if (std::unique(colours.begin(), colours.end()) - colours.begin() >= 16) return true;
        pause(0.05);
    }
    return false;
}

bool waitForPictureOnRoot(Display* display, SaverProcess& saver) {
    const Window root = DefaultRootWindow(display);
    return waitForPictureIn(display, root, areaOf(display, root), saver);
}

// Replaces the server's monitors by two side by side, the left one on the screen's output.
void setTwoMonitors(Display* display, bool rightIsPrimary) {
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    XRRMonitorInfo* left = XRRAllocateMonitor(display, 1);
    left->name = XInternAtom(display, "left", False);
    left->primary = False;
    left->x = 0;
    left->y = 0;
    left->width = 1280;
    left->height = 1024;
    left->mwidth = 340;
    left->mheight = 270;
    left->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, left);
    XRRMonitorInfo* right = XRRAllocateMonitor(display, 0);
    right->name = XInternAtom(display, "right", False);
    right->primary = rightIsPrimary ? True : False;
    right->x = 1280;
    right->y = 0;
    right->width = 800;
    right->height = 600;
    right->mwidth = 210;
    right->mheight = 160;
    XRRSetMonitor(display, root, right);
    XSync(display, False);
    XRRFreeMonitors(left);
    XRRFreeMonitors(right);
    XRRFreeScreenResources(resources);
}

// The monitor that RandR lists first.
Area firstListedMonitor(Display* display) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    Area first = {0, 0, 0, 0};
    if (monitors != nullptr && count > 0) {
        first = {monitors[0].x, monitors[0].y, monitors[0].width, monitors[0].height};
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return first;
}

enum class Monitors { AsTheServerStarts, RandrPrimaryOnTheRight, RandrWithoutPrimary };

TEST(SaverOnItsOwnServer, FullscreenCoversOneMonitor) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> server;
        Monitors monitors;
        Area expected;  // a zero width: RandR's first listed monitor
    };
    // Xephyr lays its heads side by side, 2080 × 1024 for these two, with one RandR monitor for
    // the first; Xvfb lays them all at the origin, so there only the smaller first head shows
    // that the choice is not the whole screen.
    const Case cases[] = {
        {"Xephyr, two heads side by side: the first",
         "Xephyr",
         {"+xinerama", "-screen", "1280x1024", "-screen", "800x600"},
         Monitors::AsTheServerStarts,
         {0, 0, 1280, 1024}},
        {"Xephyr, two heads without RandR: Xinerama's first",
         "Xephyr",
         {"-extension", "RANDR", "+xinerama", "-screen", "1280x1024", "-screen", "800x600"},
         Monitors::AsTheServerStarts,
         {0, 0, 1280, 1024}},
        {"Xvfb, two heads joined by Xinerama: the first",
         "Xvfb",
         {"+xinerama", "-screen", "0", "1280x1024x24", "-screen", "1", "800x600x24"},
         Monitors::AsTheServerStarts,
         {0, 0, 1280, 1024}},
        {"Xvfb, Xinerama without RandR: its first screen, not the whole 1280x1024",
         "Xvfb",
         {"-extension", "RANDR", "+xinerama", "-screen", "0", "800x600x24", "-screen", "1",
          "1280x1024x24"},
         Monitors::AsTheServerStarts,
         {0, 0, 800, 600}},
        {"RandR monitors: the primary, on the right",
         "Xvfb",
         {"-screen", "0", "2080x1024x24"},
         Monitors::RandrPrimaryOnTheRight,
         {1280, 0, 800, 600}},
        {"RandR monitors without a primary: the first listed",
         "Xvfb",
         {"-screen", "0", "2080x1024x24"},
         Monitors::RandrWithoutPrimary,
         {0, 0, 0, 0}},
        {"neither RandR nor Xinerama: the whole screen",
         "Xvfb",
         {"-extension", "RANDR", "-screen", "0", "1024x768x24"},
         Monitors::AsTheServerStarts,
         {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool nested = std::strcmp(c.program, "Xephyr") == 0;
        // Xephyr's window goes on an Xvfb of its own, where it covers no other test's windows.
        PrivateXServer host;
        if (nested) {
            ASSERT_TRUE(host.start({"-screen", "0", "2100x1050x24"}));
        }
        PrivateXServer server;
        ASSERT_TRUE(server.start(c.server, c.program, host.name()));
        if (nested) {
            // Side by side, as on a real two-monitor desktop.
            ASSERT_EQ(areaOf(server.display(), DefaultRootWindow(server.display())),
                      (Area{0, 0, 2080, 1024}));
        }
        if (c.monitors != Monitors::AsTheServerStarts) {
            setTwoMonitors(server.display(), c.monitors == Monitors::RandrPrimaryOnTheRight);
        }
        Area expected = c.expected;
        if (expected.width == 0) {
            expected = firstListedMonitor(server.display());
            ASSERT_NE(expected, (Area{0, 0, 2080, 1024})) << "the server kept its one monitor";
        }

        SaverProcess saver;
        saver.useDisplay(server.name());
        ASSERT_TRUE(saver.start({"-fullscreen"}));
        const Window window = waitForNewSaverWindow(server.display(), {}, saver);
        ASSERT_NE(window, 0UL) << saver.errors();
        EXPECT_EQ(areaOf(server.display(), window), expected);

        saver.signal(SIGTERM);
        EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
    }
}

TEST(SaverOnItsOwnServer, EndsWhenToldEvenWhileTheServerDoesNotAnswer) {
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        PrivateXServer server;
        ASSERT_TRUE(server.start({"-br", "-screen", "0", "640x480x24"}));
        SaverProcess saver;
        saver.useDisplay(server.name());
        ASSERT_TRUE(saver.start({"-root"}));
        ASSERT_TRUE(waitForPictureOnRoot(server.display(), saver)) << saver.errors();

        server.signal(SIGSTOP);
        saver.signal(stopSignal);
        // It cannot tear down while the server sleeps; it must go without, by the signal.
        EXPECT_TRUE(endedBySignal(saver, stopSignal, 15.0));
        server.signal(SIGCONT);
    }
}

TEST(SaverOnItsOwnServer, RefusesAnInputOnlyWindow) {
    PrivateXServer server;
    ASSERT_TRUE(server.start({"-screen", "0", "640x480x24"}));
    Display* display = server.display();
    XSetWindowAttributes attributes = {};
    const Window inputOnly = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0,
                                           0, InputOnly, CopyFromParent, 0, &attributes);
    XMapWindow(display, inputOnly);
    XSync(display, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", inputOnly);
    // By option, and as xscreensaver names its window.
    for (bool byVariable : {false, true}) {
        SCOPED_TRACE(byVariable ? "XSCREENSAVER_WINDOW" : "-window-id");
        SaverProcess saver;
        saver.useDisplay(server.name());
        if (byVariable) {
            ASSERT_TRUE(saver.start({"-root"}, id));
        } else {
            ASSERT_TRUE(saver.start({"-window-id", id}));
        }
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(10.0, &status)) << "it draws on, unseen";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(saver.errors().rfind("vorlane: ", 0), 0u) << saver.errors();
        EXPECT_NE(saver.errors().find("input-only"), std::string::npos) << saver.errors();
        EXPECT_EQ(saver.output(), "");
    }
    XDestroyWindow(display, inputOnly);
    XSync(display, False);
}

// On a server of its own: a saver window of another test on a shared display could be taken
// for this one's.
TEST(SaverOnItsOwnServer, InItsOwnWindowEscapeQAndTheWindowManagersCloseExitZero) {
    PrivateXServer server;
    ASSERT_TRUE(server.start({"-screen", "0", "640x480x24"}));
    Display* display = server.display();
    enum class Close { Escape, Q, WindowManager };
    for (Close close : {Close::Escape, Close::Q, Close::WindowManager}) {
        SCOPED_TRACE(static_cast<int>(close));
        const std::vector<Window> before = saverWindows(display);
        SaverProcess saver;
        saver.useDisplay(server.name());
        ASSERT_TRUE(saver.start({"-window"}));
        const Window own = waitForNewSaverWindow(display, before, saver);
        ASSERT_NE(own, 0UL) << saver.errors();

        XEvent event = {};
        if (close == Close::WindowManager) {
            event.xclient.type = ClientMessage;
            event.xclient.window = own;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] =
                static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
        } else {
            event.xkey.type = KeyPress;
            event.xkey.window = own;
            event.xkey.root = DefaultRootWindow(display);
            event.xkey.same_screen = True;
            event.xkey.keycode =
                XKeysymToKeycode(display, close == Close::Escape ? XK_Escape : XK_q);
        }
        // A saver that died with its window is told by its status below.
        withXErrorsTrapped(display, [&] {
            XSendEvent(display, own, False,
                       close == Close::WindowManager ? NoEventMask : KeyPressMask, &event);
        });

        int status = 0;
        ASSERT_TRUE(saver.waitForExit(10.0, &status)) << "still running";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(saver.errors(), "");
        EXPECT_EQ(saver.output(), "");
    }
}

}  // namespace

// llvmpipe reads its thread count once, when the GL screen is made: a small window given by id
// that is later resized to the whole 3840 x 2160 screen must have started with the threads
// that the screen's size calls for, and keeps them.
TEST(SaverOnItsOwnServer, AGivenWindowGetsTheRenderingThreadsOfTheScreenItMayGrowTo) {
    const char* userSetting = std::getenv("LP_NUM_THREADS");
    const std::string saved = userSetting != nullptr ? userSetting : "";
    unsetenv("LP_NUM_THREADS");
    PrivateXServer server;
    ASSERT_TRUE(server.start({"-screen", "0", "3840x2160x24"}));
    Display* display = server.display();
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);

    SaverProcess saver;
    int cores = 0;
    {
        // Five cores where there are so many: there the rule gives the screen more threads
        // than the window's size alone would get, so a count chosen by the window shows.
        PinnedCores pinned(5);
        cores = availableCores();
        saver.useDisplay(server.name());
        ASSERT_TRUE(saver.start({"-window-id", id}));
    }
    const int forScreen = softwareRendererThreads(3840LL * 2160, cores);
    if (cores >= 5) {
        ASSERT_GT(forScreen, softwareRendererThreads(320LL * 240, cores));
    }
    ASSERT_TRUE(waitForPictureIn(display, window, {0, 0, 320, 240}, saver)) << saver.errors();
    EXPECT_EQ(llvmpipeThreads(saver.pid()), forScreen) << "on " << cores << " cores";

    XResizeWindow(display, window, 3840, 2160);
    XSync(display, False);
    ASSERT_TRUE(waitForPictureIn(display, window, {3840 - 320, 2160 - 240, 320, 240}, saver))
        << saver.errors();
    EXPECT_EQ(llvmpipeThreads(saver.pid()), forScreen) << "on " << cores << " cores";

    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
    if (userSetting != nullptr) setenv("LP_NUM_THREADS", saved.c_str(), 1);
}
