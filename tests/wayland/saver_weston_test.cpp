// Runs the real Wayland saver on weston's headless backend, which has no layer shell: the saver
// falls back on a fullscreen xdg-shell toplevel, and wallpaper mode says what it needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/saver_process.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/saver_pictures.h"

namespace {

constexpr double kPictureSeconds = 30.0;
constexpr double kExitSeconds = 20.0;

// Share of the pixels that are the same in both pictures.
double shareUnchanged(const Image& before, const Image& after) {
    if (before.width != after.width || before.height != after.height) return 0.0;
    size_t same = 0;
    for (size_t i = 0; i + 2 < before.rgb.size(); i += 3) {
        if (std::equal(&before.rgb[i], &before.rgb[i] + 3, &after.rgb[i])) ++same;
    }
    return static_cast<double>(same) / static_cast<double>(before.rgb.size() / 3);
}

class WestonSaver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(startWeston(640, 480, &compositor_, &problem)) << problem;
        // The desktop shell's background and panel, once it has drawn them and they stay: the
        // shell fades in, and a frame of the fade taken for the desktop would make the finished
        // desktop look like a window covering it.
        const double deadline = secondsNow() + kPictureSeconds;
        Image previous;
        while (secondsNow() < deadline) {
            if (screenshot(compositor_, "", &desktop_) && coarseColourCount(desktop_) > 1 &&
                desktop_.rgb == previous.rgb) {
                return;
            }
            previous = desktop_;
            pause(0.1);
        }
        FAIL() << "weston's desktop shell drew nothing that stayed";
    }

    void TearDown() override { stopCompositor(compositor_); }

    bool startSaver(SaverProcess& saver, const std::vector<std::string>& arguments) {
        for (const auto& variable : compositorVariables(compositor_)) {
            saver.setVariable(variable.first, variable.second);
        }
        return saver.start(arguments);
    }

    Compositor compositor_;
    Image desktop_;
};

TEST_F(WestonSaver, CoversTheOutputWithAFullscreenWindowCentredOnIt) {
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {}));
    // The whole output, panel included, and a kaleidoscope mirrored round its centre; a mirror
    // change eases the wedge angle for two seconds, so shots until one outside it.
    double best = 1.0;
    bool covered = false;
    const double deadline = secondsNow() + kPictureSeconds;
    while (!(covered && best < 0.01) && secondsNow() < deadline) {
        Image shot;
        if (screenshot(compositor_, "", &shot) && shot.width == 640 && shot.height == 480 &&
            coarseColourCount(shot) >= 16 && shareUnchanged(desktop_, shot) < 0.01) {
            covered = true;
            best = std::min(best, mirrorMismatch(shot));
        }
        pause(0.2);
    }
    EXPECT_TRUE(covered) << saver.errors();
    EXPECT_LT(best, 0.01);
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

TEST_F(WestonSaver, LockSaysInOneLineThatTheCompositorCannotLockAndShowsNothing) {
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--lock"}));
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = saver.errors();
    EXPECT_EQ(errors.find("vorlane-wayland: the compositor does not offer ext-session-lock-v1"), 0u)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(saver.output(), "");
}

TEST_F(WestonSaver, WallpaperModeSaysItNeedsTheLayerShellAndEndsWithStatusOne) {
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--wallpaper"}));
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = saver.errors();
    EXPECT_NE(errors.find("wallpaper mode needs a compositor with the layer shell"),
              std::string::npos)
        << errors;
}

TEST_F(WestonSaver, DesktopSaysInOneLineThatThereIsNoScreenCopyAndShowsTheCarriedPictures) {
    SaverProcess saver;
    // Written with one dash, and quoted so.
    ASSERT_TRUE(startSaver(saver, {"-desktop"}));
    // Said before the window is made, so once the window covers the output the line is there.
    bool covered = false;
    Image shot;
    const double deadline = secondsNow() + kPictureSeconds;
    while (!covered && secondsNow() < deadline && saver.running()) {
        covered = screenshot(compositor_, "", &shot) && shot.width == 640 &&
                  coarseColourCount(shot) >= 16 && shareUnchanged(desktop_, shot) < 0.01;
        if (!covered) pause(0.2);
    }
    ASSERT_TRUE(covered) << saver.errors();
    EXPECT_EQ(saver.errors(),
              "vorlane-wayland: -desktop: the compositor offers no screen copy (wlr-screencopy); "
              "showing the carried pictures\n");
    saver.signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
