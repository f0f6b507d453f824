// Runs the real Wayland saver on Debian's sway, headless, and judges it by what sway shows
// (grim's screenshots of each output) and by how the program ends; input comes from the test
// client's virtual pointer and from wtype, as a user's would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/linux/software_renderer.h"
#include "tests/pictures/desktop_blocks.h"
#include "tests/pictures/saver_picture_folder.h"
#include "tests/support/pinned_cores.h"
#include "tests/support/saver_process.h"
#include "tests/support/tested_desktops.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/desktop_painter.h"
#include "tests/wayland/saver_pictures.h"
#include "tests/wayland/test_client.h"

namespace {

// Every limit is generous: the machine may be busy with other builds and tests, and a test
// polls for what it judges, so a quick run is not slowed by them.
constexpr double kPictureSeconds = 30.0;
constexpr double kExitSeconds = 20.0;

class SwaySaver : public ::testing::Test {
protected:
    void TearDown() override {
        disconnectTestClient(client_);
        stopCompositor(compositor_);
        stopCompositor(host_);
    }

    // sway with these outputs, the first `created` of them there from the start (all when -1),
    // the test's own virtual pointer and keyboard on its seat, and the pointer in the middle of
    // the first output, where it will first enter the saver. With VORLANE_TEST_COMPOSITOR=labwc
    // it is labwc, with the same outputs; the cases that ask sway for more than its outputs
    // (extraConfig, created, swaymsg) are sway's alone.
    void startCompositor(const std::vector<HeadlessOutput>& outputs,
                         const std::string& extraConfig = "", int created = -1) {
        std::string problem;
        if (labwcChosen()) {
            ASSERT_TRUE(startLabwc(outputs, &compositor_, &problem)) << problem;
        } else {
            ASSERT_TRUE(startSway(outputs, extraConfig, &compositor_, &problem, created))
                << problem;
        }
        const char* clientProblem = "";
        ASSERT_TRUE(connectTestClient(compositor_, &client_, &clientProblem)) << clientProblem;
        Image empty;
        ASSERT_TRUE(screenshot(compositor_, "HEADLESS-1", &empty));
        // Its background, and the pointer that it draws into the picture itself.
        std::copy(empty.at(0, 0), empty.at(0, 0) + 3, background_);
        ASSERT_GT(shareOfColour(empty, background_), 0.9)
            << "the compositor shows more than its background";
        int layoutWidth = 0;
        int layoutHeight = 0;
        for (const HeadlessOutput& output : outputs) {
            layoutWidth += output.width / output.scale;
            layoutHeight = std::max(layoutHeight, output.height / output.scale);
        }
        ASSERT_TRUE(placeTestPointer(client_, outputs[0].width / outputs[0].scale / 2,
                                     outputs[0].height / outputs[0].scale / 2, layoutWidth,
                                     layoutHeight));
    }

    // sway nested in a headless sway (see NestedSway), the guest the compositor the test judges;
    // its outputs WL-1, WL-2, … are the host's windows.
    void startNestedCompositor(int outputs, int width, int height) {
        NestedSway nested;
        std::string problem;
        const bool started = startNestedSway(outputs, width, height, &nested, &problem);
        compositor_ = nested.guest;
        host_ = nested.host;
        ASSERT_TRUE(started) << problem;
        Image empty;
        ASSERT_TRUE(screenshot(compositor_, "WL-1", &empty));
        std::copy(empty.at(0, 0), empty.at(0, 0) + 3, background_);
        ASSERT_GT(shareOfColour(empty, background_), 0.9) << "sway shows more than its background";
    }

    bool startSaver(SaverProcess& saver, const std::vector<std::string>& arguments) {
        for (const auto& variable : compositorVariables(compositor_)) {
            saver.setVariable(variable.first, variable.second);
        }
        return saver.start(arguments);
    }

    // sway 1.10 gives a surface that appears under a still pointer the pointer only at the
    // pointer's next move (sway 1.7 at once), as a real mouse gives it at its first nudge: one
    // pixel, so that the pointer is in the saver and its moves count from there.
    bool pointerIntoSaver() { return moveTestPointer(client_, 1, 0); }

    bool cursor(const std::string& words) {
        return swayCommand(compositor_, "seat - cursor " + words);
    }

    // Waits until the output shows a drawn picture of its full size in which the compositor's
    // background shows nowhere.
    bool waitForCover(const std::string& output, int width, int height, Image* shot) {
        const double deadline = secondsNow() + kPictureSeconds;
        while (secondsNow() < deadline) {
            if (screenshot(compositor_, output, shot) && shot->width == width &&
                shot->height == height && coarseColourCount(*shot) >= 16 &&
                shareOfColour(*shot, background_) < 0.001) {
                return true;
            }
            pause(0.1);
        }
        return false;
    }

    // A mirror change eases the wedge angle over two seconds, and meanwhile the seam where the
    // copies meet is not a mirror line: shots until one outside it.
    double bestMirrorMismatch(const std::string& output) {
        double best = 1.0;
        const double deadline = secondsNow() + kPictureSeconds;
        do {
            Image shot;
            if (screenshot(compositor_, output, &shot) && coarseColourCount(shot) >= 16) {
                best = std::min(best, mirrorMismatch(shot));
            }
            if (best < 0.01) break;
            pause(0.2);
        } while (secondsNow() < deadline);
        return best;
    }

    // Whether the output's picture changes, within the limit.
    bool keepsDrawing(const std::string& output) {
        Image first;
        if (!screenshot(compositor_, output, &first)) return false;
        const double deadline = secondsNow() + kPictureSeconds;
        while (secondsNow() < deadline) {
            pause(0.1);
            Image next;
            if (screenshot(compositor_, output, &next) && next.rgb != first.rgb) return true;
        }
        return false;
    }

    void expectCleanExit(SaverProcess& saver) {
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status))
            << "still running after " << kExitSeconds << " s\n"
            << saver.errors();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                       << saver.errors();
        EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
        EXPECT_EQ(saver.errors(), "");
        EXPECT_EQ(saver.output(), "");
    }

    Compositor compositor_;
    Compositor host_;  // the sway that a nested compositor_ runs in, if any
    TestClient client_;
    unsigned char background_[3] = {0, 0, 0};
};

TEST_F(SwaySaver, CoversTwoOutputsEachWithAKaleidoscopeCentredOnItAndDiesBySigterm) {
    // Of different sizes, the second a HiDPI output of scale 2: its 640 × 480 pixels are a
    // 320 × 240 layout, and the saver draws at the buffer's full resolution.
    startCompositor({{800, 600, 1}, {640, 480, 2}}, "output * scale_filter nearest\n");
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {}));
    Image first;
    Image second;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 800, 600, &first)) << saver.errors();
    ASSERT_TRUE(waitForCover("HEADLESS-2", 640, 480, &second)) << saver.errors();
    EXPECT_LT(bestMirrorMismatch("HEADLESS-1"), 0.01);
    EXPECT_LT(bestMirrorMismatch("HEADLESS-2"), 0.01);
    EXPECT_GT(shareOfDetailedBlocks(second), 0.05);

    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

// Started with standard input, output and error closed, the saver must not take those numbers
// for its connection to the compositor: its first message would go into the protocol stream.
// A missing picture folder makes sure there is a message, after the first frame.
TEST_F(SwaySaver, WithItsStandardDescriptorsClosedCoversTheOutputAndKeepsThemForNothing) {
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    saver.closeStandardDescriptors();
    ASSERT_TRUE(startSaver(saver, {"-images", "/nonexistent/pictures"}));
    Image shot;
    EXPECT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot));
    EXPECT_EQ(standardDescriptorTargets(saver.pid()), "/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_TRUE(keepsDrawing("HEADLESS-1"));
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

// llvmpipe reads its thread count only when a GL display is made: an output added while the
// saver runs, so that a moment's frames have more pixels than the threads were chosen for,
// must get the saver a new display with the threads the rule gives for all of them.
TEST_F(SwaySaver, AnOutputAddedWhileItRunsGetsItTheRenderingThreadsOfAllItsPixels) {
    const char* userSetting = std::getenv("LP_NUM_THREADS");
    const std::string saved = userSetting != nullptr ? userSetting : "";
    unsetenv("LP_NUM_THREADS");
    startCompositor({{1280, 720, 1}, {3840, 2160, 1}}, "", 1);
    SaverProcess saver;
    int cores = 0;
    {
        // Five cores where there are so many: there the rule gives both outputs together more
        // threads than the first alone.
        PinnedCores pinned(5);
        cores = availableCores();
        ASSERT_TRUE(startSaver(saver, {}));
    }
    const int forFirst = softwareRendererThreads(1280LL * 720, cores);
    const int forBoth = softwareRendererThreads(1280LL * 720 + 3840LL * 2160, cores);
    if (cores >= 5) {
        ASSERT_GT(forBoth, forFirst);
    }
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 1280, 720, &shot)) << saver.errors();
    EXPECT_EQ(llvmpipeThreads(saver.pid()), forFirst) << "on " << cores << " cores";

    ASSERT_TRUE(swayCommand(compositor_, "create_output"));
    ASSERT_TRUE(waitForCover("HEADLESS-2", 3840, 2160, &shot)) << saver.errors();
    int seen = 0;
    EXPECT_TRUE(llvmpipeThreadsComeTo(saver.pid(), forBoth, kPictureSeconds, &seen))
        << seen << " threads on " << cores << " cores";
    EXPECT_TRUE(keepsDrawing("HEADLESS-1")) << saver.errors();
    EXPECT_LT(bestMirrorMismatch("HEADLESS-2"), 0.01);

    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
    if (userSetting != nullptr) setenv("LP_NUM_THREADS", saved.c_str(), 1);
}

// The last buffer size the saver reported for a surface (VORLANE_WAYLAND_BUFFER_LOG), as
// "WIDTHxHEIGHT for a surface of WIDTHxHEIGHT at scale N/120"; empty before the first.
std::string lastBufferLine(const std::string& errors) {
    const std::string mark = "vorlane-wayland: buffer ";
    const size_t at = errors.rfind(mark);
    if (at == std::string::npos) return "";
    const size_t end = errors.find('\n', at);
    return errors.substr(at + mark.size(), end == std::string::npos ? end : end - at - mark.size());
}

// With fractional scales the buffer has the output's own pixels, whatever its scale: 1920 x
// 1080 on a 1920 x 1080 output at 1.5 (a 1280 x 720 layout), where integer scales give 2560 x
// 1440 drawn at 2 and shrunk by the compositor. It follows the scale as it changes.
TEST_F(SwaySaver, DrawsAtTheOutputsOwnPixelsAtEveryFractionalScaleAndFollowsItsChanges) {
    startCompositor({{1920, 1080, 1}}, "output HEADLESS-1 scale 1.5\n");
    if (!client_.offersFractionalScale) {
        // Where the compositor is known to have them, a missing global is a fault of the set-up.
        ASSERT_EQ(std::getenv("VORLANE_FRACTIONAL_SCALE_EXPECTED"), nullptr)
            << "this sway offers no fractional scales";
        GTEST_SKIP() << "this sway offers no fractional scales (Debian 13's sway 1.10 has them: "
                        "the suite's debian13.sway runs it there)";
    }
    struct Step {
        const char* scale;
        const char* buffer;  // what the saver must report
    };
    const Step steps[] = {
        {"1.5", "1920x1080 for a surface of 1280x720 at scale 180/120"},
        {"1.25", "1920x1080 for a surface of 1536x864 at scale 150/120"},
        {"2", "1920x1080 for a surface of 960x540 at scale 240/120"},
        {"1.5", "1920x1080 for a surface of 1280x720 at scale 180/120"},
    };
    // The saver's overlay and the wallpaper's background surface alike.
    for (const char* mode : {"", "-wallpaper"}) {
        SCOPED_TRACE(*mode != '\0' ? mode : "the saver");
        ASSERT_TRUE(swayCommand(compositor_, "output HEADLESS-1 scale 1.5"));
        SaverProcess saver;
        saver.setVariable("VORLANE_WAYLAND_BUFFER_LOG", "1");
        std::vector<std::string> arguments;
        if (*mode != '\0') arguments.push_back(mode);
        ASSERT_TRUE(startSaver(saver, arguments));
        bool first = true;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string("scale ") + step.scale);
            if (!first) {
                ASSERT_TRUE(
                    swayCommand(compositor_, std::string("output HEADLESS-1 scale ") + step.scale));
            }
            first = false;
            // The first buffer may come at the integer scale, before the preferred one is known.
            const double deadline = secondsNow() + kPictureSeconds;
            while (lastBufferLine(saver.errors()) != step.buffer && secondsNow() < deadline) {
                pause(0.1);
            }
            EXPECT_EQ(lastBufferLine(saver.errors()), step.buffer);
            Image shot;
            ASSERT_TRUE(waitForCover("HEADLESS-1", 1920, 1080, &shot)) << saver.errors();
            EXPECT_LT(bestMirrorMismatch("HEADLESS-1"), 0.01);
        }
        // Its standard error holds the buffer lines, so endedBySignal's silence does not apply.
        saver.signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << saver.errors();
    }
}

TEST_F(SwaySaver, ShowsThePicturesOfAFolderAndNamesTheFilesItSkips) {
    const std::string folder = makeSaverPictureFolder();
    ASSERT_FALSE(folder.empty());
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--images", folder}));

    // Loading sixteen pictures beside the drawing takes a while on a busy machine.
    bool shown = false;
    const double deadline = secondsNow() + 90.0;
    while (!shown && secondsNow() < deadline && saver.running()) {
        Image shot;
        if (screenshot(compositor_, "HEADLESS-1", &shot)) {
            shown = showsASaverFolderColour(shot.rgb.size() / 3, [&](size_t i, int channel) {
                return static_cast<int>(shot.rgb[i * 3 + static_cast<size_t>(channel)]);
            });
        }
        if (!shown) pause(0.1);
    }
    EXPECT_TRUE(shown) << saver.errors();

    // Torn down and ended by the signal as always, only not silent: the bad files are named.
    saver.signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << saver.errors();
    EXPECT_TRUE(namesTheSkippedFiles(saver.errors(), "vorlane-wayland", folder));
    removeFixtureFolder(folder);
}

// Linux's codes of the mouse buttons.
constexpr std::uint32_t kLeftButton = 0x110;

struct Dismissal {
    const char* name;
    // How the user ends it: wtype's arguments, or the virtual pointer as a mouse.
    std::vector<std::string> typed;
    std::function<bool(TestClient&)> pointer;
};

TEST_F(SwaySaver, EndsWithStatusZeroOnAKeyAButtonAScrollOrAMovePastTheThreshold) {
    const Dismissal dismissals[] = {
        {"a key", {"x"}, nullptr},
        {"a button", {}, [](TestClient& c) { return clickTestPointer(c, kLeftButton); }},
        {"a scroll", {}, [](TestClient& c) { return scrollTestPointer(c); }},
        {"a move of 80 px", {}, [](TestClient& c) { return moveTestPointer(c, 80, 0); }},
        {"a move of 12 px past -threshold 10",
         {},
         [](TestClient& c) { return moveTestPointer(c, 0, 12); }},
    };
    for (const Dismissal& dismissal : dismissals) {
        SCOPED_TRACE(dismissal.name);
        startCompositor({{640, 480, 1}});
        SaverProcess saver;
        const bool smallThreshold =
            std::string(dismissal.name).find("-threshold") != std::string::npos;
        ASSERT_TRUE(startSaver(saver, smallThreshold ? std::vector<std::string>{"--threshold", "10"}
                                                     : std::vector<std::string>{}));
        Image shot;
        ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
        if (dismissal.pointer) {
            ASSERT_TRUE(pointerIntoSaver());
            ASSERT_TRUE(dismissal.pointer(client_));
        }
        if (!dismissal.typed.empty()) {
            std::vector<std::string> argv = {"wtype"};
            argv.insert(argv.end(), dismissal.typed.begin(), dismissal.typed.end());
            ASSERT_EQ(runTool(compositor_, argv), 0);
        }
        expectCleanExit(saver);
        TearDown();
    }
}

TEST_F(SwaySaver, AMoveWithinTheThresholdDoesNotEndIt) {
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"-threshold", "50"}));
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
    ASSERT_TRUE(pointerIntoSaver());
    // 40 px, then back and 40 px the other way: never more than 50 from where it came in.
    ASSERT_TRUE(moveTestPointer(client_, 40, 0));
    ASSERT_TRUE(moveTestPointer(client_, -80, 0));
    ASSERT_TRUE(moveTestPointer(client_, 40, 40));
    // Moves that end it come through within a fraction of a second; these must not, for as
    // long as the saver goes on drawing.
    ASSERT_TRUE(keepsDrawing("HEADLESS-1"));
    pause(1.0);
    EXPECT_TRUE(saver.running()) << saver.errors();
    // The same pointer, 60 px from where it came in.
    ASSERT_TRUE(moveTestPointer(client_, 0, 20));
    expectCleanExit(saver);
}

TEST_F(SwaySaver, CoversAnOutputAddedWhileItRunsAndGoesOnWhenOneIsRemoved) {
    // The headless backend cannot take an output away (disabling one fails to commit there and
    // the output stays), so this sway runs nested in another, where closing the window of an
    // output removes the output for real.
    startNestedCompositor(1, 480, 360);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {}));
    Image shot;
    ASSERT_TRUE(waitForCover("WL-1", 480, 360, &shot)) << saver.errors();
    ASSERT_TRUE(swayCommand(compositor_, "create_output"));
    ASSERT_TRUE(waitForCover("WL-2", 480, 360, &shot)) << saver.errors();
    EXPECT_LT(bestMirrorMismatch("WL-2"), 0.01);

    NestedSway nested{host_, compositor_};
    std::string problem;
    ASSERT_TRUE(removeNestedOutput(nested, "WL-1", &problem)) << problem;
    EXPECT_TRUE(keepsDrawing("WL-2")) << saver.errors();
    EXPECT_TRUE(saver.running()) << saver.errors();
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

TEST_F(SwaySaver, EndsWithStatusOneAndAMessageWhenTheCompositorIsKilled) {
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {}));
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
    disconnectTestClient(client_);
    stopCompositor(compositor_, true);
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = saver.errors();
    EXPECT_NE(errors.find("vorlane-wayland: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("compositor"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(SwaySaver, WallpaperDrawsUnderAWindowLetsItsClicksThroughAndRestsWhileCovered) {
    const char* floating =
        "for_window [app_id=\"vorlane-test-window\"] floating enable, move position 0 0\n"
        "default_floating_border none\n";
    startCompositor({{640, 480, 1}}, floating);
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--wallpaper"}));
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();

    // A magenta window over the top left corner, the wallpaper drawing on round it.
    ASSERT_TRUE(showTestWindow(client_, 200, 150, 0xff00ff));
    const unsigned char magenta[3] = {255, 0, 255};
    const double deadline = secondsNow() + kPictureSeconds;
    bool windowShown = false;
    while (!windowShown && secondsNow() < deadline) {
        pumpTestClient(client_, 100);
        windowShown = screenshot(compositor_, "HEADLESS-1", &shot) &&
                      std::equal(magenta, magenta + 3, shot.at(100, 75)) &&
                      std::equal(magenta, magenta + 3, shot.at(199, 149)) &&
                      !std::equal(magenta, magenta + 3, shot.at(320, 240));
    }
    ASSERT_TRUE(windowShown);
    EXPECT_TRUE(keepsDrawing("HEADLESS-1"));

    // A click in the window reaches the window, not the wallpaper under it.
    ASSERT_TRUE(placeTestPointer(client_, 100, 75, 640, 480));
    ASSERT_TRUE(clickTestPointer(client_, kLeftButton));
    const double clickDeadline = secondsNow() + kExitSeconds;
    while (client_.buttonsPressed == 0 && secondsNow() < clickDeadline) {
        pumpTestClient(client_, 100);
    }
    EXPECT_EQ(client_.buttonsPressed, 1);
    EXPECT_TRUE(saver.running()) << saver.errors();

    // Fullscreen, the window covers the whole output: the compositor sends the wallpaper no frame
    // callbacks, and it must then use next to no CPU. Judged over windows of two seconds, until
    // one is quiet: the last frames before the cover may still be on their way.
    ASSERT_TRUE(setTestWindowFullscreen(client_, true));
    // The window answers the compositor's configure for fullscreen first.
    const double settled = secondsNow() + 0.5;
    while (secondsNow() < settled) pumpTestClient(client_, 50);
    double share = 1.0;
    EXPECT_TRUE(cpuShareComesTo(saver.pid(), true, 0.05, 2.0, 40.0, &share));
    EXPECT_LT(share, 0.05) << "of a core while covered";
    std::printf("the covered wallpaper used %.2f %% of a core\n", share * 100.0);

    // Uncovered, it draws again.
    ASSERT_TRUE(setTestWindowFullscreen(client_, false));
    const double restored = secondsNow() + 0.5;
    while (secondsNow() < restored) pumpTestClient(client_, 50);
    EXPECT_TRUE(keepsDrawing("HEADLESS-1"));
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

TEST_F(SwaySaver, DiesByTheStopSignalAfterItsTeardownAlsoWhenTheCompositorDoesNotAnswer) {
    struct Case {
        int signal;
        bool compositorFrozen;
    };
    for (const Case& c : {Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(c.signal);
        startCompositor({{640, 480, 1}});
        SaverProcess saver;
        ASSERT_TRUE(startSaver(saver, {}));
        Image shot;
        ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
        if (c.compositorFrozen) kill(compositor_.pid, SIGSTOP);
        saver.signal(c.signal);
        EXPECT_TRUE(endedBySignal(saver, c.signal, kExitSeconds));
        if (c.compositorFrozen) kill(compositor_.pid, SIGCONT);
        TearDown();
    }
}

TEST_F(SwaySaver, InAWindowEndsOnEscapeButNotOnOtherKeysOrThePointer) {
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--window"}));
    // sway tiles the one window over the whole output.
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
    EXPECT_LT(bestMirrorMismatch("HEADLESS-1"), 0.01);
    // wtype gives each key it types a key code of its own keymap, the first one the code that
    // is Escape on a PC keyboard: only the keymap says which key it is.
    ASSERT_EQ(runTool(compositor_, {"wtype", "x"}), 0);
    ASSERT_TRUE(moveTestPointer(client_, 100, 100));
    ASSERT_TRUE(clickTestPointer(client_, kLeftButton));
    ASSERT_TRUE(keepsDrawing("HEADLESS-1"));
    pause(1.0);
    EXPECT_TRUE(saver.running()) << saver.errors();
    ASSERT_EQ(runTool(compositor_, {"wtype", "-k", "Escape"}), 0);
    expectCleanExit(saver);
}

TEST_F(SwaySaver, WallpaperOnTheOutputThatOutputNamesLeavesTheOthersBare) {
    startCompositor({{640, 480, 1}, {480, 360, 1}});
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"-wallpaper", "-output", "HEADLESS-2"}));
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-2", 480, 360, &shot)) << saver.errors();
    EXPECT_LT(bestMirrorMismatch("HEADLESS-2"), 0.01);
    ASSERT_TRUE(screenshot(compositor_, "HEADLESS-1", &shot));
    EXPECT_GT(shareOfColour(shot, background_), 0.9);
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

TEST_F(SwaySaver, EndsWithStatusOneAndALineWhenNoOutputHasTheNameGiven) {
    // Nothing would be drawn and no input would reach it: it must not hold an idle daemon.
    startCompositor({{640, 480, 1}});
    // The line quotes the option as it was typed.
    struct Case {
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {{"-output", "NOPE"}, "vorlane-wayland: no output has the name given with -output\n"},
        {{"--wallpaper", "--output", "NOPE"},
         "vorlane-wayland: no output has the name given with --output\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        SaverProcess saver;
        ASSERT_TRUE(startSaver(saver, c.arguments));
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still running";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(saver.errors(), c.line);
    }
}

TEST_F(SwaySaver, LockSaysInOneLineThatTheCompositorCannotLockAndShowsNothing) {
    // Debian 12's sway has no ext-session-lock-v1: a lock made of overlay surfaces instead would
    // be one that a crash or another client could take away.
    startCompositor({{640, 480, 1}});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--lock"}, std::vector<std::string>{"--lock", "-f"}}) {
        SCOPED_TRACE(arguments.size());
        SaverProcess saver;
        ASSERT_TRUE(startSaver(saver, arguments));
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still running";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string errors = saver.errors();
        EXPECT_NE(errors.find("vorlane-wayland: the compositor does not offer ext-session-lock-v1"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(saver.output(), "");
        Image shot;
        ASSERT_TRUE(screenshot(compositor_, "HEADLESS-1", &shot));
        EXPECT_GT(shareOfColour(shot, background_), 0.9);
    }
}

TEST_F(SwaySaver, HidesThePointerOverItsSurfaces) {
    startCompositor({{640, 480, 1}});
    SaverProcess saver;
    // A threshold no move reaches, so that the pointer can be put anywhere.
    ASSERT_TRUE(startSaver(saver, {"--threshold", "1000000"}));
    Image shot;
    ASSERT_TRUE(waitForCover("HEADLESS-1", 640, 480, &shot)) << saver.errors();
    // Off the centre, where the kaleidoscope mirrors the square onto its twin right of it: sway
    // draws its pointer into the picture itself, and a pointer shown there breaks the mirror.
    ASSERT_TRUE(cursor("set 200 240"));
    double best = 1.0;
    const double deadline = secondsNow() + kPictureSeconds;
    while (best >= 0.02 && secondsNow() < deadline) {
        if (screenshot(compositor_, "HEADLESS-1", &shot) && coarseColourCount(shot) >= 16 &&
            mirrorMismatch(shot) < 0.01) {
            best = std::min(best, squareMirrorMismatch(shot, 208, 252, 32));
        }
        pause(0.1);
    }
    EXPECT_LT(best, 0.02);
    EXPECT_TRUE(saver.running()) << saver.errors();
}

TEST_F(SwaySaver, TheReadmesSwayidleLineStartsItAfterTheIdleTimeAndAKeyEndsIt) {
    // The README's line, `swayidle -w timeout 300 'vorlane-wayland'`, with a second for five
    // minutes, and the saver found on PATH as an installed one is.
    startCompositor({{640, 480, 1}});
    std::string program = saverProgram();
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string log = compositor_.directory + "/swayidle.log";
    const double started = secondsNow();
    const pid_t idle = startTool(compositor_,
                                 {"env", "PATH=" + folder + ":/usr/bin:/bin", "swayidle", "-w",
                                  "timeout", "1", program.substr(program.rfind('/') + 1)},
                                 log);
    ASSERT_GT(idle, 0);
    Image shot;
    const bool covered = waitForCover("HEADLESS-1", 640, 480, &shot);
    const double after = secondsNow() - started;
    EXPECT_TRUE(covered) << readFile(log);
    EXPECT_GE(after, 1.0) << "covered before the idle time";
    noteTestedDesktop("swayidle", "dpkg-query -W -f '${source:Upstream-Version}' swayidle");

    // A key ends the saver, and the desktop shows again while swayidle waits for the next idle.
    ASSERT_EQ(runTool(compositor_, {"wtype", "x"}), 0);
    bool uncovered = false;
    const double deadline = secondsNow() + kExitSeconds;
    while (!uncovered && secondsNow() < deadline) {
        uncovered =
            screenshot(compositor_, "HEADLESS-1", &shot) && shareOfColour(shot, background_) > 0.9;
        if (!uncovered) pause(0.1);
    }
    EXPECT_TRUE(uncovered) << readFile(log);
    kill(idle, SIGTERM);
    waitpid(idle, nullptr, 0);
}

std::vector<int> blockColoursOn(const Image& shot) {
    return desktopColourCounts(shot.rgb.size() / 3, [&](size_t i, int channel) {
        return static_cast<int>(shot.rgb[i * 3 + static_cast<size_t>(channel)]);
    });
}

long blockPixels(const Image& shot) {
    long total = 0;
    for (int count : blockColoursOn(shot)) total += count;
    return total;
}

TEST_F(SwaySaver, DesktopCutsTheCardsFromACopyOfEveryOutput) {
    // Eight blocks of colours of their own on each output.
    startCompositor({{800, 600, 1}, {640, 480, 1}});
    DesktopPainter painter;
    std::string problem;
    ASSERT_TRUE(paintDesktop(compositor_,
                             {{"HEADLESS-1", {0, 0, 4, 2, 0}}, {"HEADLESS-2", {0, 0, 4, 2, 8}}},
                             &painter, &problem))
        << problem;
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
        Image desktop;
        bool painted = false;
        const double deadline = secondsNow() + kPictureSeconds;
        while (!painted && secondsNow() < deadline) {
            painted =
                screenshot(compositor_, output, &desktop) &&
                desktopColoursShown(blockColoursOn(desktop), desktop.width * desktop.height / 10)
                        .size() == 8;
            if (!painted) pause(0.1);
        }
        ASSERT_TRUE(painted) << output << " does not show its eight blocks";
    }

    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, {"--desktop"}));
    // The scene is one for both outputs and its cells are shared out over both copies: as the
    // cards come round with other cells, each output's colours show on the cards. That takes a
    // few seconds as a rule; a run of segments whose cards all show cells of one output (each
    // segment lasts 2 to 32 s, about a third of them do) is why the limit is so long.
    bool fromFirst = false;
    bool fromSecond = false;
    const double deadline = secondsNow() + 180.0;
    while (!(fromFirst && fromSecond) && secondsNow() < deadline && saver.running()) {
        for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
            Image shot;
            if (!screenshot(compositor_, output, &shot)) continue;
            // Not yet covered by the saver, whose background hides most of the blocks.
            if (blockPixels(shot) > static_cast<long>(shot.width) * shot.height / 2) continue;
            for (int colour : desktopColoursShown(blockColoursOn(shot), 300)) {
                (colour < 8 ? fromFirst : fromSecond) = true;
            }
        }
        if (!(fromFirst && fromSecond)) pause(0.1);
    }
    EXPECT_TRUE(fromFirst) << saver.errors();
    EXPECT_TRUE(fromSecond) << saver.errors();
    EXPECT_EQ(saver.errors(), "");
    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
    stopPainting(painter);
}

}  // namespace
