// The saver given a window of another client's (-window-id), whose owner ends in the first
// 150 ms of the saver's start, as a settings program or a panel that closes its preview does:
// the server destroys the window at any stage of the saver's set-up. Its going is the end the
// saver documents (status 0, nothing said); a window gone before the saver could draw in it
// ends it with status 1 and one line. Never by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"
#include "tests/x11/saver_loss.h"
#include "tests/x11/x_error_trap.h"

namespace {

// The window's going is the documented end. It is seen once the start-up in progress is over,
// and that start-up's CPU time (about a second under the sanitizers) is no spin: the limit of
// the time to the end is what tells a spin here.
constexpr LossRule kWindowLoss = {true, kEndsWithinSeconds};

class SaverLosingItsWindow : public ::testing::TestWithParam<DrawingPath> {};

bool windowThere(Display* display, Window window) {
    return withXErrorsTrapped(display, [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
    });
}

TEST_P(SaverLosingItsWindow, WhenItsOwnerEndsInTheFirst150Milliseconds) {
    constexpr int kRuns = 24;
    constexpr double kSpan = 0.150;
    PrivateXServer server;
    ASSERT_TRUE(server.start(kLossScreen));
    std::mt19937 random(GetParam().variable != nullptr ? 23u : 32u);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    for (int i = 0; i < kRuns; ++i) {
        // One in each of kRuns slices of the span, at a place drawn from a fixed seed.
        const double moment = (i + within(random)) * kSpan / kRuns;
        SCOPED_TRACE("owner ended " + std::to_string(moment * 1e3) + " ms after the saver's start");
        WindowOwner owner;
        ASSERT_TRUE(owner.start(server.name(), kLossWindowWidth, kLossWindowHeight));
        std::ostringstream id;
        id << "0x" << std::hex << owner.window();
        SaverProcess saver;
        saver.useDisplay(server.name());
        useDrawingPath(saver, GetParam());
        const double startedAt = secondsNow();
        ASSERT_TRUE(saver.start({"-window-id", id.str()}));
        pause(std::max(0.0, startedAt + moment - secondsNow()));
        owner.end();
        const double lostAt = secondsNow();
        const double cpuAtLoss = cpuSeconds(saver.pid());
        const SaverEnd end = awaitEnd(saver, lostAt + kEndsWithinSeconds);
        EXPECT_TRUE(endedAfterLoss(saver, end, lostAt, cpuAtLoss, kWindowLoss));
        // The loss really happened: the server destroyed the window with its owner.
        const double deadline = secondsNow() + 10.0;
        while (windowThere(server.display(), owner.window()) && secondsNow() < deadline) {
            pause(0.01);
        }
        EXPECT_FALSE(windowThere(server.display(), owner.window()));
    }
}

INSTANTIATE_TEST_SUITE_P(EitherWayOfDrawing, SaverLosingItsWindow,
                         ::testing::Values(kDefaultPath, kEglAlone),
                         [](const ::testing::TestParamInfo<DrawingPath>& pathInfo) {
                             return std::string(pathInfo.param.name);
                         });

}  // namespace
