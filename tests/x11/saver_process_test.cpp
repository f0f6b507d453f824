// Runs the real saver program against the X server named by DISPLAY (tools/test.sh starts an
// Xvfb for it) and judges what it draws from screenshots of the windows it draws in.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/linux/software_renderer.h"
#include "tests/pictures/saver_picture_folder.h"
#include "tests/support/mirror_symmetry.h"
#include "tests/support/saver_process.h"
#include "tests/x11/saver_windows.h"
#include "tests/x11/x_error_trap.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    const Rgb& at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The outline is drawn untextured and unblended: exactly red, which the decoded, filtered
// and blended pictures on the cards practically never are.
bool isOutlineRed(const Rgb& p) {
    return p.r == 255 && p.g == 0 && p.b == 0;
}

// Share of the pixels, inside the disc the kaleidoscope fills, that differ clearly from their
// image in the vertical line through the centre, which is one of the mirror lines. The slowly
// turning background gradient is not symmetric, but it differs far less than the threshold
// within the disc in the first seconds; the pictures on the cards differ by much more.
double mirrorMismatch(const Screenshot& shot) {
    return ::mirrorMismatch(shot.width, shot.height, 48, 0.45, [&](int x, int y, int channel) {
        const Rgb& p = shot.at(x, y);
        return channel == 0 ? p.r : channel == 1 ? p.g : p.b;
    });
}

// How many distinct colours, coarsely quantised: a drawn kaleidoscope has many, an empty or
// cleared window one or two.
int coarseColourCount(const Screenshot& shot) {
    std::vector<bool> seen(4096, false);
    int count = 0;
    for (const Rgb& p : shot.pixels) {
        const size_t key = static_cast<size_t>(((p.r >> 4) << 8) | ((p.g >> 4) << 4) | (p.b >> 4));
        if (!seen[key]) {
            seen[key] = true;
            ++count;
        }
    }
    return count;
}

class SaverProgram : public ::testing::Test {
protected:
    // One connection for the whole program: an X server resets when its last client leaves,
    // and a connection opened during the reset is refused.
    static void TearDownTestSuite() {
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }

    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || name[0] == '\0') {
            GTEST_SKIP() << "DISPLAY is unset: these tests run the saver on an X server "
                            "(tools/test.sh starts an Xvfb and exports DISPLAY)";
        }
        if (display_ == nullptr) display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "cannot open the display " << name;
    }

    void TearDown() override {
        if (display_ == nullptr) return;
        for (Window window : windows_) XDestroyWindow(display_, window);
        XSync(display_, False);
    }

    // A mapped black window of the test's own, in the screen's default visual.
    Window makeWindow(int width, int height) {
        const int screen = DefaultScreen(display_);
        const Window window =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                BlackPixel(display_, screen), BlackPixel(display_, screen));
        XSelectInput(display_, window, StructureNotifyMask);
        XMapRaised(display_, window);
        XEvent event;
        do {
            XWindowEvent(display_, window, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
        windows_.push_back(window);
        return window;
    }

    void destroyWindow(Window window) {
        XDestroyWindow(display_, window);
        XSync(display_, False);
        windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    }

    Screenshot grab(Window window) {
        Screenshot shot;
        XWindowAttributes attributes;
        XImage* image = nullptr;
        // The saver's own window is listed before it is mapped, and it can change or go
        // between two requests; such a grab comes back empty and the caller looks again.
        withXErrorsTrapped(display_, [&] {
            if (XGetWindowAttributes(display_, window, &attributes) == 0) return;
            if (attributes.map_state != IsViewable) return;
            image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        });
        if (image == nullptr) return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.reserve(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                shot.pixels.push_back({static_cast<int>((pixel & image->red_mask) >> 16),
                                       static_cast<int>((pixel & image->green_mask) >> 8),
                                       static_cast<int>(pixel & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return shot;
    }

    // Waits until the window shows a drawn picture rather than its black background.
    bool waitForPicture(Window window, Screenshot* shot, double timeoutSeconds = 20.0) {
        const double deadline = secondsNow() + timeoutSeconds;
        while (secondsNow() < deadline) {
            *shot = grab(window);
            if (coarseColourCount(*shot) >= 16) return true;
            pause(0.05);
        }
        return false;
    }

    // A mirror change eases the wedge angle over two seconds, and meanwhile the seam where the
    // copies meet is not a mirror line; shots until one outside it, for a generous while on a
    // busy machine.
    double bestMirrorMismatch(Window window) {
        double best = 1.0;
        const double deadline = secondsNow() + 15.0;
        do {
            const Screenshot shot = grab(window);
            // A blank window is symmetric too; only drawn pictures count.
            if (coarseColourCount(shot) >= 16) best = std::min(best, mirrorMismatch(shot));
            if (best < 0.01) break;
            pause(0.25);
        } while (secondsNow() < deadline);
        return best;
    }

    void expectCleanExit(SaverProcess& saver, double timeoutSeconds) {
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(timeoutSeconds, &status))
            << "still running after " << timeoutSeconds << " s";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                       << saver.errors();
        EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
        EXPECT_EQ(saver.errors(), "");
        EXPECT_EQ(saver.output(), "");
    }

    static Display* display_;
    std::vector<Window> windows_;
};

Display* SaverProgram::display_ = nullptr;

std::string hexId(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

TEST_F(SaverProgram, DrawsAMirroredKaleidoscopeInTheWindowItIsGiven) {
    // By option (hexadecimal), by option (decimal) and by xscreensaver's variable with -root;
    // and by option through EGL alone, the way taken where GLX has nothing for the window.
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        const Window window = makeWindow(320, 240);
        SaverProcess saver;
        const std::string hex = hexId(window);
        const std::vector<std::string> arguments[] = {{"-window-id", hex},
                                                      {"--window-id", std::to_string(window)},
                                                      {"--root"},
                                                      {"-window-id", hex}};
        if (way == 3) saver.setVariable("VORLANE_X11_GL", "egl");
        ASSERT_TRUE(saver.start(arguments[way], way == 2 ? hex.c_str() : nullptr));
        Screenshot shot;
        ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();
        EXPECT_LT(bestMirrorMismatch(window), 0.01);

        saver.signal(SIGTERM);
        EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
        destroyWindow(window);
    }
}

// llvmpipe starts its threads when the saver's first GL screen is made, before the first
// frame: once the picture shows they are all there. A window given by id gets the threads of
// its screen, the most it may be resized to.
TEST_F(SaverProgram, GivesTheSoftwareRendererFewThreadsUnlessTheUserChose) {
    const char* userSetting = std::getenv("LP_NUM_THREADS");
    const std::string saved = userSetting != nullptr ? userSetting : "";
    struct Case {
        const char* setting;  // nullptr: unset
        int threads;
    };
    const long long screen =
        static_cast<long long>(DisplayWidth(display_, DefaultScreen(display_))) *
        DisplayHeight(display_, DefaultScreen(display_));
    const Case cases[] = {{nullptr, softwareRendererThreads(screen, availableCores())}, {"3", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "unset");
        if (c.setting != nullptr) {
            setenv("LP_NUM_THREADS", c.setting, 1);
        } else {
            unsetenv("LP_NUM_THREADS");
        }
        const Window window = makeWindow(160, 120);
        SaverProcess saver;
        ASSERT_TRUE(saver.start({"-window-id", hexId(window)}));
        Screenshot shot;
        ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();
        EXPECT_EQ(llvmpipeThreads(saver.pid()), c.threads);
        saver.signal(SIGTERM);
        EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
        destroyWindow(window);
    }
    if (userSetting != nullptr) {
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}

TEST_F(SaverProgram, WithoutMirrorsShowsTheSingleWedgeOutlinedInRed) {
    const Window window = makeWindow(480, 360);
    SaverProcess saver;
    ASSERT_TRUE(saver.start({"-no-mirrors", "-window-id", hexId(window)}));
    Screenshot shot;
    ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();

    // The outline is drawn first and the cards over it, unclipped; they drift and change size,
    // and the picture is the saver's own random one: a segment of large uniform cards can hide
    // all of it for half a minute, and two or three such segments in a row (seen once in some
    // fifty runs) for over forty seconds. Shots over up to two minutes look for enough of it;
    // the look ends as soon as it is found, mostly within a second.
    std::vector<bool> red(shot.pixels.size(), false);
    int redPixels = 0;
    double mismatch = 1.0;
    const double deadline = secondsNow() + 120.0;
    while (secondsNow() < deadline && redPixels < 10) {
        pause(0.3);
        shot = grab(window);
        ASSERT_EQ(shot.pixels.size(), red.size());
        mismatch = std::min(mismatch, mirrorMismatch(shot));
        for (size_t p = 0; p < red.size(); ++p) {
            if (red[p] || !isOutlineRed(shot.pixels[p])) continue;
            red[p] = true;
            ++redPixels;
        }
    }
    EXPECT_GE(redPixels, 10);
    // A line, not an area: the outline's sides come to some 300 pixels at this height.
    EXPECT_LT(redPixels, 900);
    EXPECT_GT(mismatch, 0.02);

    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
}

TEST_F(SaverProgram, EndsCleanlyWhenItsWindowIsDestroyedFromOutside) {
    const Window window = makeWindow(200, 150);
    SaverProcess saver;
    ASSERT_TRUE(saver.start({"-window-id", hexId(window)}));
    Screenshot shot;
    ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();
    destroyWindow(window);
    expectCleanExit(saver, 5.0);
}

TEST_F(SaverProgram, InItsOwnWindowFollowsResizesAndEndsOnSigint) {
    // Its own window is the new one with its class under the root.
    const std::vector<Window> before = saverWindows(display_);
    SaverProcess saver;
    ASSERT_TRUE(saver.start({"-window", "-fps"}));
    Window own = 0;
    const double deadline = secondsNow() + 20.0;
    while (own == 0 && secondsNow() < deadline && saver.running()) {
        for (Window window : saverWindows(display_)) {
            if (std::find(before.begin(), before.end(), window) == before.end()) own = window;
        }
        if (own == 0) pause(0.05);
    }
    ASSERT_NE(own, 0UL) << saver.errors();
    Screenshot shot;
    ASSERT_TRUE(waitForPicture(own, &shot)) << saver.errors();

    // Its window goes if the saver dies; the grabs below then tell.
    withXErrorsTrapped(display_, [&] { XResizeWindow(display_, own, 300, 300); });
    shot = grab(own);
    for (const double until = secondsNow() + 20.0; shot.width != 300 && secondsNow() < until;) {
        pause(0.05);
        shot = grab(own);
    }
    ASSERT_EQ(shot.width, 300);
    // Drawn for the new size: centred in the window and mirrored about its middle.
    EXPECT_LT(bestMirrorMismatch(own), 0.01);

    // The -fps line, white on a dark shadow in the lower left corner, once a second has been
    // measured.
    int white = 0;
    const double fpsDeadline = secondsNow() + 20.0;
    while (white <= 20 && secondsNow() < fpsDeadline) {
        pause(0.1);
        shot = grab(own);
        white = 0;
        if (shot.width < 150 || shot.height < 30) continue;
        for (int y = shot.height - 30; y < shot.height; ++y) {
            for (int x = 0; x < 150; ++x) {
                const Rgb& p = shot.at(x, y);
                if (p.r == 255 && p.g == 255 && p.b == 255) ++white;
            }
        }
    }
    EXPECT_GT(white, 20);
    // Drawn over the frame without leaving its state behind: the next frames are still whole.
    EXPECT_LT(bestMirrorMismatch(own), 0.01);

    saver.signal(SIGINT);
    EXPECT_TRUE(endedBySignal(saver, SIGINT, 10.0));
}

// Frames that cannot show anywhere are not drawn: while its window is unmapped, or wholly
// covered by another, the saver uses almost no CPU, and it draws again once the window shows.
TEST_F(SaverProgram, DrawsNothingWhileItsWindowCannotBeSeen) {
    enum class Away { Unmapped, Covered };
    for (Away away : {Away::Unmapped, Away::Covered}) {
        SCOPED_TRACE(away == Away::Unmapped ? "unmapped" : "covered");
        const Window window = makeWindow(480, 360);
        SaverProcess saver;
        ASSERT_TRUE(saver.start({"-window-id", hexId(window)}));
        Screenshot shot;
        ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();
        // Seen, it draws, and the work of it shows: the bound that the unseen one is told from.
        double share = 0.0;
        EXPECT_TRUE(cpuShareComesTo(saver.pid(), false, 0.10, 2.0, 60.0, &share)) << share;

        Window cover = 0;
        if (away == Away::Unmapped) {
            XUnmapWindow(display_, window);
            XSync(display_, False);
        } else {
            cover = makeWindow(640, 480);
        }
        EXPECT_TRUE(cpuShareComesTo(saver.pid(), true, 0.03, 4.0, 60.0, &share)) << share;
        ASSERT_TRUE(saver.running()) << saver.errors();

        if (away == Away::Unmapped) {
            XMapWindow(display_, window);
            XSync(display_, False);
        } else {
            destroyWindow(cover);
        }
        // The server clears what shows again to the black background: a picture there is new.
        ASSERT_TRUE(waitForPicture(window, &shot)) << saver.errors();
        EXPECT_TRUE(cpuShareComesTo(saver.pid(), false, 0.10, 2.0, 60.0, &share)) << share;

        saver.signal(SIGTERM);
        EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
        destroyWindow(window);
    }
}

// Any window that is not the test's own may go between two of its requests: the looks at it
// then find nothing, and the program goes on.
TEST_F(SaverProgram, LooksAtAWindowThatWentFindNothingAndGoOn) {
    const Window live = makeWindow(64, 48);
    const Window gone = makeWindow(64, 48);
    destroyWindow(gone);
    EXPECT_EQ(grab(gone).width, 0);
    EXPECT_EQ(grab(live).width, 64);
    EXPECT_FALSE(withXErrorsTrapped(display_, [&] { XResizeWindow(display_, gone, 32, 24); }));
    EXPECT_TRUE(withXErrorsTrapped(display_, [&] { XResizeWindow(display_, live, 32, 24); }));
}

// Started with standard input, output and error closed (`vorlane <&- >&- 2>&-`), the saver
// must not take those numbers for its connection: its first message would then go into the X
// protocol stream. A missing picture folder makes sure there is a message, after the first
// frame.
TEST_F(SaverProgram, WithItsStandardDescriptorsClosedDrawsAndKeepsThemForNothing) {
    const Window window = makeWindow(320, 240);
    SaverProcess saver;
    saver.closeStandardDescriptors();
    ASSERT_TRUE(saver.start({"-window-id", hexId(window), "-images", "/nonexistent/pictures"}));
    Screenshot shot;
    EXPECT_TRUE(waitForPicture(window, &shot, 30.0));
    EXPECT_EQ(standardDescriptorTargets(saver.pid()), "/dev/null\n/dev/null\n/dev/null\n");
    // Frames go on after the message about the folder.
    bool changed = false;
    const double deadline = secondsNow() + 30.0;
    while (!changed && secondsNow() < deadline) {
        pause(0.1);
        const Screenshot next = grab(window);
        changed = next.pixels.size() == shot.pixels.size() &&
                  !std::equal(next.pixels.begin(), next.pixels.end(), shot.pixels.begin(),
                              [](const Rgb& a, const Rgb& b) {
                                  return a.r == b.r && a.g == b.g && a.b == b.b;
                              });
    }
    EXPECT_TRUE(changed);
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, 10.0));
    destroyWindow(window);
}

TEST_F(SaverProgram, ABadOptionGivesTheUsageAndStatusOne) {
    for (const char* argument : {"-frobnicate", "-window-id"}) {
        SCOPED_TRACE(argument);
        SaverProcess saver;
        ASSERT_TRUE(saver.start({argument}));
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(10.0, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(saver.errors().find(argument), std::string::npos) << saver.errors();
        EXPECT_NE(saver.errors().find("usage: vorlane"), std::string::npos) << saver.errors();
        EXPECT_EQ(saver.output(), "");
    }
}

}  // namespace

TEST_F(SaverProgram, ShowsThePicturesOfAFolderAndNamesTheFilesItSkips) {
    const std::string folder = makeSaverPictureFolder();
    ASSERT_FALSE(folder.empty());
    const Window window = makeWindow(320, 240);
    SaverProcess saver;
    ASSERT_TRUE(saver.start({"-window-id", hexId(window), "-images", folder}));

    bool shown = false;
    const double deadline = secondsNow() + 90.0;
    while (!shown && secondsNow() < deadline && saver.running()) {
        const Screenshot shot = grab(window);
        shown = showsASaverFolderColour(shot.pixels.size(), [&](size_t i, int channel) {
            const Rgb& p = shot.pixels[i];
            return channel == 0 ? p.r : channel == 1 ? p.g : p.b;
        });
        if (!shown) pause(0.1);
    }
    EXPECT_TRUE(shown) << saver.errors();

    saver.signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(10.0, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(namesTheSkippedFiles(saver.errors(), "vorlane", folder));
    destroyWindow(window);
    removeFixtureFolder(folder);
}
