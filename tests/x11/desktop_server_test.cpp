// The desktop mode of the real saver program on an Xvfb of the test's own, whose root window
// shows sixteen solid blocks before the saver starts.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/pictures/desktop_blocks.h"
#include "tests/support/saver_process.h"
#include "tests/support/tested_desktops.h"
#include "tests/x11/private_x_server.h"
#include "tests/x11/x_error_trap.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
// A block colour counts as shown over more than this many pixels: a card's worth at its
// smallest, where the carried boxes and the background never have one over so many.
constexpr int kShownPixels = 400;

unsigned long pixelOf(const FixtureRgb& colour) {
    return (static_cast<unsigned long>(colour.r) << 16) |
           (static_cast<unsigned long>(colour.g) << 8) | colour.b;
}

// The root's background becomes the blocks, as a desktop's wallpaper is.
void paintRootWithBlocks(Display* display, const DesktopBlocks& blocks) {
    const Window root = DefaultRootWindow(display);
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(blocks.width),
                                        static_cast<unsigned>(blocks.height), 24);
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    for (int row = 0; row < blocks.rows; ++row) {
        for (int column = 0; column < blocks.columns; ++column) {
            const int left = blocks.width * column / blocks.columns;
            const int top = blocks.height * row / blocks.rows;
            XSetForeground(display, gc,
                           pixelOf(kDesktopBlockColour[desktopBlockAt(blocks, left, top)]));
            XFillRectangle(
                display, pixmap, gc, left, top,
                static_cast<unsigned>(blocks.width * (column + 1) / blocks.columns - left),
                static_cast<unsigned>(blocks.height * (row + 1) / blocks.rows - top));
        }
    }
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    XSync(display, False);
}

struct RootColours {
    std::vector<int> counts;  // pixels near each block colour
    long pixels = 0;
};

RootColours rootColours(Display* display) {
    RootColours colours;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) return colours;
    colours.pixels = static_cast<long>(kWidth) * kHeight;
    colours.counts =
        desktopColourCounts(static_cast<std::size_t>(colours.pixels), [&](std::size_t i, int c) {
            const unsigned long pixel =
                XGetPixel(image, static_cast<int>(i % kWidth), static_cast<int>(i / kWidth));
            return static_cast<int>((pixel >> (16 - 8 * c)) & 0xff);
        });
    XDestroyImage(image);
    return colours;
}

long sum(const std::vector<int>& counts) {
    long total = 0;
    for (int count : counts) total += count;
    return total;
}

// Whether the saver has drawn over the blocks: its background covers most of the root.
bool saverHasDrawn(const RootColours& colours) {
    return colours.pixels > 0 && sum(colours.counts) < colours.pixels / 2;
}

std::string homeWithSettings(const std::string& settings) {
    const std::string home = makeFixtureFolder();
    if (home.empty() || settings.empty()) return home;
    writeFixtureFile(home + "/.xscreensaver",
                     std::vector<unsigned char>(settings.begin(), settings.end()));
    return home;
}

class DesktopOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({"-screen", "0", "1280x1024x24"}));
        paintRootWithBlocks(server.display(), blocks);
        // The set-up itself: every block is on the root before the saver starts.
        ASSERT_EQ(
            desktopColoursShown(rootColours(server.display()).counts, kWidth * kHeight / 20).size(),
            static_cast<std::size_t>(kDesktopBlockColours));
    }

    // Starts the saver on the root with HOME holding settings as its ~/.xscreensaver (none
    // when empty) and waits until it has drawn; the root's colours then.
    RootColours startSaver(const std::string& settings) {
        home = homeWithSettings(settings);
        saver.useDisplay(server.name());
        saver.setVariable("HOME", home);
        EXPECT_TRUE(saver.start({"-root", "-desktop"}));
        const double deadline = secondsNow() + 30.0;
        while (secondsNow() < deadline && saver.running()) {
            const RootColours colours = rootColours(server.display());
            if (saverHasDrawn(colours)) return colours;
            pause(0.05);
        }
        ADD_FAILURE() << "the saver drew nothing; it said:\n" << saver.errors();
        return RootColours();
    }

    void TearDown() override {
        if (!home.empty()) removeFixtureFolder(home);
    }

    PrivateXServer server;
    DesktopBlocks blocks{kWidth, kHeight, 4, 4, 0};
    SaverProcess saver;
    std::string home;
};

TEST_F(DesktopOnXvfb, TheCardsShowTheBlocksOfTheRootWindow) {
    startSaver("");
    // The atlas is cut after the first frame: wait for the blocks' colours on the cards.
    std::vector<int> shown;
    const double deadline = secondsNow() + 30.0;
    while (secondsNow() < deadline && saver.running() && shown.size() < 2) {
        const RootColours colours = rootColours(server.display());
        if (saverHasDrawn(colours)) shown = desktopColoursShown(colours.counts, kShownPixels);
        if (shown.size() < 2) pause(0.05);
    }
    EXPECT_GE(shown.size(), 2u) << "the saver said:\n" << saver.errors();
    EXPECT_EQ(saver.errors(), "");
}

TEST_F(DesktopOnXvfb, GrabDesktopImagesFalseRefusesInOneLineAndShowsTheCarriedPictures) {
    startSaver("grabDesktopImages:\tFalse\nchooseRandomImages: False\n");
    EXPECT_EQ(saver.errors(),
              "vorlane: -desktop: grabDesktopImages is False in ~/.xscreensaver; showing the "
              "carried pictures\n");
    // The refusal comes before the window; many frames after it, no block shows on a card.
    for (int look = 0; look < 20 && saver.running(); ++look) {
        const RootColours colours = rootColours(server.display());
        ASSERT_TRUE(saverHasDrawn(colours));
        EXPECT_EQ(desktopColoursShown(colours.counts, kShownPixels).size(), 0u);
        pause(0.1);
    }
    EXPECT_TRUE(saver.running());
}

struct WindowColours {
    int desktop = 0;  // pixels near the colour of the desktop under the window
    int black = 0;    // pixels near black: what a card cut from an undrawn pixmap shows
    int pixels = 0;
};

WindowColours windowColours(Display* display, Window window, int width, int height,
                            int desktopColour) {
    WindowColours colours;
    XImage* image = nullptr;
    // The helper unmaps the window a moment for its grab: a read then fails, and is repeated.
    withXErrorsTrapped(display, [&] {
        image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    });
    if (image == nullptr) return colours;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    colours.pixels = static_cast<int>(pixels);
    const auto channel = [&](std::size_t i, int c) {
        const unsigned long pixel =
            XGetPixel(image, static_cast<int>(i % static_cast<std::size_t>(width)),
                      static_cast<int>(i / static_cast<std::size_t>(width)));
        return static_cast<int>((pixel >> (16 - 8 * c)) & 0xff);
    };
    colours.desktop = desktopColourCounts(pixels, channel)[static_cast<std::size_t>(desktopColour)];
    for (std::size_t i = 0; i < pixels; ++i) {
        if (channel(i, 0) < 24 && channel(i, 1) < 24 && channel(i, 2) < 24) ++colours.black;
    }
    XDestroyImage(image);
    return colours;
}

// The settings program's preview runs the saver as `--root --desktop` in a small window of its
// own, XSCREENSAVER_WINDOW naming it; the daemon's helper draws the desktop at that window's
// size. Here the window is a wide strip over one band of the desktop, all one colour: every card
// must show it, none the black of a pixmap larger than what the helper drew.
TEST_F(DesktopOnXvfb, UnderTheHelperInASmallWindowEveryCardIsCutFromWhatItDrew) {
    paintRootWithBlocks(server.display(), DesktopBlocks{kWidth, kHeight, 1, 4, 0});
    constexpr int kStripWidth = 1200;
    constexpr int kStripHeight = 200;
    Display* display = server.display();
    const Window strip = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 28,
                                             kStripWidth, kStripHeight, 0, 0, 0);
    XMapRaised(display, strip);
    XSync(display, False);
    home = homeWithSettings("grabDesktopImages: True\nchooseRandomImages: False\n");
    saver.useDisplay(server.name());
    saver.setVariable("HOME", home);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", strip);
    ASSERT_TRUE(saver.start({"--root", "--desktop"}, id));
    // A frame of the saver's (its background over much of the window, not only the helper's
    // own drawing of the desktop in it) whose cards show the band's colour with hardly any
    // black beside them; before that, the carried pictures.
    WindowColours colours;
    bool cut = false;
    const double deadline = secondsNow() + 60.0;
    while (!cut && secondsNow() < deadline && saver.running()) {
        colours = windowColours(display, strip, kStripWidth, kStripHeight, 0);
        const int background = colours.pixels - colours.desktop - colours.black;
        cut = background > colours.pixels / 5 && colours.desktop > kShownPixels &&
              colours.black < colours.desktop / 8;
        if (!cut) pause(0.1);
    }
    EXPECT_TRUE(cut) << "band's colour over " << colours.desktop << " pixels, black over "
                     << colours.black << "; the saver said:\n"
                     << saver.errors();
    EXPECT_EQ(saver.errors(), "");
    XDestroyWindow(display, strip);
    XSync(display, False);
}

// A program of the test's own, as the unprivileged user nobody when the test runs as root
// (xscreensaver refuses root), its output and errors appended to log; its pid, or -1.
pid_t spawnAsNobody(std::vector<std::string> argv, std::vector<std::string> environment,
                    const std::string& log) {
    if (geteuid() == 0) {
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    std::vector<char*> arguments;
    for (std::string& argument : argv) arguments.push_back(&argument[0]);
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (std::string& variable : environment) variables.push_back(&variable[0]);
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Hands the folder and what is in it to nobody, when the test runs as root.
bool handToNobody(const std::vector<std::string>& paths) {
    if (geteuid() != 0) return true;
    const passwd* user = getpwnam("nobody");
    const group* users = getgrnam("nogroup");
    if (user == nullptr || users == nullptr) return false;
    for (const std::string& path : paths) {
        if (chown(path.c_str(), user->pw_uid, users->gr_gid) != 0) return false;
    }
    return true;
}

// xscreensaver's daemon, as nobody, on the test's server, set to run a copy of the hack (one
// that nobody may run wherever the build is) with --root --desktop, told to blank at once.
class DaemonOnXvfb : public DesktopOnXvfb {
protected:
    // pictureSettings: the lines of ~/.xscreensaver on pictures; a folder "pictures" in the home
    // holds a grey photo for an imageDirectory to name.
    void startDaemon(const std::string& pictureSettings) {
        home = makeFixtureFolder();
        ASSERT_FALSE(home.empty());
        const std::string pictures = home + "/pictures";
        ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
        const FixtureRgb grey[4] = {
            {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}};
        ASSERT_TRUE(writeFixtureFile(pictures + "/grey.jpg",
                                     encodeFixtureJpeg(quadrantPixels(320, 240, grey), 320, 240)));
        hack = home + "/vorlane";
        const std::string bytes = readFile(saverProgram());
        ASSERT_TRUE(writeFixtureFile(hack, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        const std::string settings =
            "timeout: 1:00:00\nmode: one\nselected: 0\nlock: False\n"
            "fade: False\nunfade: False\n" +
            pictureSettings + "programs: \"Vorlane\" " + hack + " --root --desktop \\n\n";
        ASSERT_TRUE(writeFixtureFile(home + "/.xscreensaver",
                                     std::vector<unsigned char>(settings.begin(), settings.end())));
        ASSERT_EQ(chmod(home.c_str(), 0755), 0);
        ASSERT_EQ(chmod(hack.c_str(), 0755), 0);
        log = home + "/daemon.log";
        ASSERT_TRUE(
            handToNobody({home, hack, home + "/.xscreensaver", pictures, pictures + "/grey.jpg"}));
        environment = {"PATH=/usr/libexec/xscreensaver:/usr/bin:/bin", "HOME=" + home,
                       "DISPLAY=" + server.name()};
        daemon = spawnAsNobody({"xscreensaver", "-no-splash", "-verbose"}, environment, log);
        ASSERT_GT(daemon, 0);
        // The daemon is up once it takes the command to blank; the hack then starts in its
        // window.
        bool blanked = false;
        const double deadline = secondsNow() + 30.0;
        while (!blanked && secondsNow() < deadline) {
            const pid_t command = spawnAsNobody({"xscreensaver-command", "-activate"}, environment,
                                                home + "/command.log");
            int status = 0;
            blanked = command > 0 && waitpid(command, &status, 0) == command && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
            if (!blanked) pause(0.2);
        }
        ASSERT_TRUE(blanked) << readFile(log);
    }

    // The set-up itself: the daemon ran this hack.
    bool ranTheHack() const {
        return readFile(log).find("forked \"" + hack + " --root --desktop\"") != std::string::npos;
    }

    void TearDown() override { stopDaemon(); }

    // The cards show blocks of the desktop, and the hack says nothing.
    void expectTheDesktopOnTheCards() {
        std::vector<int> shown;
        const double deadline = secondsNow() + 30.0;
        while (secondsNow() < deadline && shown.size() < 2) {
            const RootColours colours = rootColours(server.display());
            if (saverHasDrawn(colours)) shown = desktopColoursShown(colours.counts, kShownPixels);
            if (shown.size() < 2) pause(0.1);
        }
        EXPECT_TRUE(ranTheHack()) << readFile(log);
        EXPECT_GE(shown.size(), 2u) << readFile(log);
        EXPECT_EQ(readFile(log).find("vorlane:"), std::string::npos) << readFile(log);
    }

    // Ends the daemon (which ends its hack) and removes its home, for another start.
    void stopDaemon() {
        if (daemon > 0) {
            kill(daemon, SIGTERM);
            waitpid(daemon, nullptr, 0);
        }
        daemon = -1;
        DesktopOnXvfb::TearDown();
        home.clear();
    }

    std::string hack;
    std::string log;
    std::vector<std::string> environment;
    pid_t daemon = -1;
};

TEST_F(DaemonOnXvfb, WithGrabDesktopImagesTheCardsShowTheDesktopThatItsHelperGives) {
    // Alone, and beside "Choose random images" with a folder: the helper is asked for the
    // desktop alone, so that ticking both boxes still gives the desktop (it would otherwise
    // pick the folder's file most of the time).
    for (const char* settings :
         {"grabDesktopImages: True\nchooseRandomImages: False\n",
          "grabDesktopImages: True\nchooseRandomImages: True\nimageDirectory: ~/pictures\n"}) {
        SCOPED_TRACE(settings);
        startDaemon(settings);
        expectTheDesktopOnTheCards();
        stopDaemon();
    }
}

// The hack's pid, as the daemon's log names it when it forks it; 0 when it does not.
pid_t hackPid(const std::string& logText, const std::string& hack) {
    const std::string forked = "forked \"" + hack + " --root --desktop\" in pid ";
    const size_t at = logText.find(forked);
    return at == std::string::npos ? 0 : std::atoi(logText.c_str() + at + forked.size());
}

bool processGone(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return stat.empty() || (end != std::string::npos && stat.compare(end + 1, 3, " Z ") == 0);
}

TEST_F(DaemonOnXvfb, TheHackDrawsAKaleidoscopeAndDiesBySigtermOnDeactivation) {
    startDaemon("grabDesktopImages: True\n");
    noteTestedDesktop("xscreensaver", "xscreensaver --version");
    bool drawn = false;
    const double deadline = secondsNow() + 30.0;
    while (!drawn && secondsNow() < deadline) {
        const RootColours colours = rootColours(server.display());
        drawn = saverHasDrawn(colours) && colours.pixels > 0;
        if (!drawn) pause(0.1);
    }
    ASSERT_TRUE(ranTheHack()) << readFile(log);
    ASSERT_TRUE(drawn) << readFile(log);
    const pid_t pid = hackPid(readFile(log), hack);
    ASSERT_GT(pid, 0) << readFile(log);
    ASSERT_FALSE(processGone(pid));

    // The daemon unblanks and sends its hack SIGTERM, which must end it: the daemon's display
    // helper exits right after, and does not wait for a hack that stays.
    const pid_t command =
        spawnAsNobody({"xscreensaver-command", "-deactivate"}, environment, home + "/command.log");
    ASSERT_GT(command, 0);
    waitpid(command, nullptr, 0);
    const std::string killing = "killing pid " + std::to_string(pid) + " (";
    bool gone = false;
    const double endDeadline = secondsNow() + 20.0;
    while (!gone && secondsNow() < endDeadline) {
        gone = readFile(log).find(killing) != std::string::npos && processGone(pid);
        if (!gone) pause(0.05);
    }
    EXPECT_TRUE(gone) << readFile(log);
    EXPECT_EQ(readFile(log).find("vorlane:"), std::string::npos) << readFile(log);
}

TEST_F(DaemonOnXvfb, WithoutGrabDesktopImagesTheHelpersOtherPictureIsNotTakenForTheDesktop) {
    // Debian's xscreensaver leaves grabDesktopImages off unless the user turns it on: the helper
    // then draws its colour bars, which must not become the cards.
    startDaemon("chooseRandomImages: False\n");
    const std::string line =
        "vorlane: no picture of the desktop: xscreensaver-getimage gave no picture of the "
        "desktop (is grabDesktopImages on?); showing the carried pictures\n";
    const double deadline = secondsNow() + 60.0;
    while (secondsNow() < deadline && readFile(log).find(line) == std::string::npos) pause(0.1);
    EXPECT_TRUE(ranTheHack()) << readFile(log);
    EXPECT_NE(readFile(log).find(line), std::string::npos) << readFile(log);
}

}  // namespace
