#include "host/x11/desktop_capture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/linux/monotonic_clock.h"
#include "pictures/desktop_atlas.h"
#include "pictures/sample_buffer.h"
#include "pictures/xscreensaver_preferences.h"

extern char** environ;

namespace {

// Long enough for the helper's own wait for the screen to settle on a loaded machine; a helper
// that takes longer has hung, and the cards keep what they show.
constexpr std::int64_t kHelperMicroseconds = 20000000;
// The helper says more than this only when something is badly wrong.
constexpr std::size_t kMostHelperOutput = 64 * 1024;
// Where Debian's xscreensaver keeps its helpers, for a PATH that does not name it.
constexpr const char* kHelperFolder = "/usr/libexec/xscreensaver";
// The line of the helper's --verbose report that says the picture is of the desktop.
constexpr const char* kDesktopGrabbed = "grabbing desktop image";

// The lowest bit of mask and how many bits it has.
void maskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (mask == 0) return;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++*shift;
    }
    while ((mask & 1u) != 0) {
        mask >>= 1;
        ++*bits;
    }
}

unsigned char channelOf(unsigned long pixel, int shift, int bits) {
    if (bits == 0) return 0;
    const unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
    return static_cast<unsigned char>(value * 255UL / ((1UL << bits) - 1));
}

// An XImage of a TrueColor or DirectColor visual's depth, as RGB.
bool imageToPicture(XImage* image, const Visual* visual, DecodedPicture* out,
                    std::string* problem) {
    if (visual->red_mask == 0 || visual->green_mask == 0 || visual->blue_mask == 0) {
        problem->assign("the screen has no true-colour visual");
        return false;
    }
    int shifts[3];
    int bits[3];
    maskShape(visual->red_mask, &shifts[0], &bits[0]);
    maskShape(visual->green_mask, &shifts[1], &bits[1]);
    maskShape(visual->blue_mask, &shifts[2], &bits[2]);
    out->width = image->width;
    out->height = image->height;
    out->components = 3;
    out->orientation = 1;
    if (!allocateSamples(&out->samples, static_cast<std::size_t>(image->width) *
                                            static_cast<std::size_t>(image->height) * 3u)) {
        problem->assign(notEnoughMemoryFor(image->width, image->height));
        return false;
    }
    unsigned char* to = out->samples.data();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            for (int c = 0; c < 3; ++c) *to++ = channelOf(pixel, shifts[c], bits[c]);
        }
    }
    return true;
}

bool tooLarge(int width, int height, std::string* problem) {
    if (width <= kLargestScreenSide && height <= kLargestScreenSide) return false;
    char text[96];
    std::snprintf(text, sizeof text, "the screen is too large (%d x %d pixels)", width, height);
    problem->assign(text);
    return true;
}

// The contents of drawable (the root window or a pixmap of the root's depth), width × height.
bool captureDrawable(Display* display, Drawable drawable, int width, int height,
                     DecodedPicture* out, std::string* problem) {
    if (tooLarge(width, height, problem)) return false;
    const int screen = DefaultScreen(display);
    XImage* image = XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        problem->assign("the X server did not give the screen's contents");
        return false;
    }
    const bool converted = imageToPicture(image, DefaultVisual(display, screen), out, problem);
    XDestroyImage(image);
    return converted;
}

bool underTheDaemon(Display* display, const SaverOptions& options) {
    const char* variable = std::getenv("XSCREENSAVER_WINDOW");
    if (variable != nullptr && variable[0] != '\0') return true;
    if (options.target != DrawTarget::RootWindow) return false;
    // The daemon marks the root window while it runs; a hack on the root then draws where the
    // daemon has already blanked the screen.
    const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
    if (version == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), version, 0, 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != 0;
}

// Starts the helper with its report on a pipe; the pid, or -1 with problem said.
pid_t startHelper(const std::string& displayName, Window window, Pixmap pixmap, int* report,
                  std::string* problem) {
    char windowText[32];
    char pixmapText[32];
    std::snprintf(windowText, sizeof windowText, "0x%lx", window);
    std::snprintf(pixmapText, sizeof pixmapText, "0x%lx", pixmap);
    std::string program = "xscreensaver-getimage";
    std::string displayArgument = displayName;
    char verbose[] = "--verbose";
    char displayOption[] = "--display";
    // The desktop alone: with chooseRandomImages on too, the helper would otherwise pick a file
    // most of the time. Desktop grabs stay as its settings say (grabDesktopImages), and the
    // saver refuses anything else it draws.
    char noFiles[] = "--no-images";
    char noVideo[] = "--no-video";
    char* argv[] = {&program[0], displayOption, &displayArgument[0], verbose, noFiles,
                    noVideo,     windowText,    pixmapText,          nullptr};
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        problem->assign("no pipe for xscreensaver-getimage");
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    if (failed == ENOENT) {
        const std::string path = std::string(kHelperFolder) + "/" + program;
        failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        problem->assign(std::string("cannot run xscreensaver-getimage: ") + std::strerror(failed));
        return -1;
    }
    *report = ends[0];
    return pid;
}

// Reads the helper's report until it closes it, and reaps it; a helper that overstays the time
// or the saver's stop is killed. True when it ended with status 0.
bool finishHelper(pid_t pid, int report, const std::atomic<bool>& stop, std::string* output) {
    const std::int64_t deadline = monotonicMicroseconds() + kHelperMicroseconds;
    bool open = true;
    while (open && !stop.load() && monotonicMicroseconds() < deadline) {
        pollfd readable = {report, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(report, buffer, sizeof buffer);
        if (got <= 0) {
            open = got < 0 && errno == EINTR;
            continue;
        }
        if (output->size() < kMostHelperOutput)
            output->append(buffer, static_cast<std::size_t>(got));
    }
    close(report);
    if (open) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !open && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct HelperTarget {
    std::string displayName;
    Window window = 0;  // the daemon's window (or the root) that the helper works for
};

// The desktop as the daemon's helper gives it, on a connection of the loader's own.
bool takeScreensWithHelper(const HelperTarget& target, const std::atomic<bool>& stop,
                           std::vector<DecodedPicture>* screens, std::string* problem) {
    Display* display = XOpenDisplay(target.displayName.c_str());
    if (display == nullptr) {
        problem->assign("cannot open the display for xscreensaver-getimage");
        return false;
    }
    const int screen = DefaultScreen(display);
    // The helper draws the desktop at the size of the window it works for, into the top-left
    // corner of a larger pixmap: a preview window in the settings program is far smaller than
    // the screen. Its size now, since the settings program may have resized it.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, target.window, &attributes) == 0) {
        problem->assign("the window to draw in has gone");
        XCloseDisplay(display);
        return false;
    }
    const int width = attributes.width;
    const int height = attributes.height;
    bool taken = false;
    if (!tooLarge(width, height, problem)) {
        const Pixmap pixmap = XCreatePixmap(
            display, RootWindow(display, screen), static_cast<unsigned>(width),
            static_cast<unsigned>(height), static_cast<unsigned>(DefaultDepth(display, screen)));
        // The helper draws on the pixmap through a connection of its own.
        XSync(display, False);
        int report = -1;
        const pid_t pid = startHelper(target.displayName, target.window, pixmap, &report, problem);
        std::string output;
        if (pid > 0 && finishHelper(pid, report, stop, &output)) {
            if (output.find(kDesktopGrabbed) == std::string::npos) {
                problem->assign(
                    "xscreensaver-getimage gave no picture of the desktop "
                    "(is grabDesktopImages on?)");
            } else {
                DecodedPicture picture;
                taken = captureDrawable(display, pixmap, width, height, &picture, problem);
                if (taken) {
                    screens->clear();
                    screens->push_back(std::move(picture));
                }
            }
        } else if (pid > 0 && !stop.load()) {
            problem->assign("xscreensaver-getimage failed");
        }
        XFreePixmap(display, pixmap);
    }
    XCloseDisplay(display);
    return taken;
}

}  // namespace

bool captureRootWindow(Display* display, DecodedPicture* out, std::string* problem) {
    const int screen = DefaultScreen(display);
    return captureDrawable(display, RootWindow(display, screen), DisplayWidth(display, screen),
                           DisplayHeight(display, screen), out, problem);
}

void prepareDesktopPictures(Display* display, const SaverOptions& options, const std::string& home,
                            PictureLoaderSettings* settings) {
    if (!xscreensaverAllowsDesktopPicturesOf(home)) {
        std::fprintf(settings->messages,
                     "%s: %s: grabDesktopImages is False in ~/.xscreensaver; showing the "
                     "carried pictures\n",
                     settings->program, options.pictures.desktopOption);
        return;
    }
    if (underTheDaemon(display, options)) {
        HelperTarget target;
        target.displayName = DisplayString(display);
        target.window = options.target == DrawTarget::GivenWindow ? options.windowId
                                                                  : DefaultRootWindow(display);
        settings->takeScreens = [target](const std::atomic<bool>& stop,
                                         std::vector<DecodedPicture>* screens,
                                         std::string* problem) {
            return takeScreensWithHelper(target, stop, screens, problem);
        };
        return;
    }
    DecodedPicture picture;
    std::string problem;
    if (!captureRootWindow(display, &picture, &problem)) {
        std::fprintf(settings->messages,
                     "%s: no picture of the desktop: %s; showing the carried pictures\n",
                     settings->program, problem.c_str());
        return;
    }
    settings->screens.clear();
    settings->screens.push_back(std::move(picture));
}
