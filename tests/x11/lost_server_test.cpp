// The saver whose X server dies under it: at every stage of its start-up, at random moments of
// its first five seconds, and while it waits on a server that stopped in the middle of a frame.
// However far it got and whichever way it draws, it ends within 2 s with status 1 and one line
// on standard error, never by a signal and never spinning.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"
#include "tests/x11/saver_loss.h"

namespace {

// Where the saver draws: a window of its own, the root window, or a window of another client's.
enum class Target { OwnWindow, Fullscreen, Root, GivenWindow };

const char* targetName(Target target) {
    switch (target) {
        case Target::OwnWindow:
            return "OwnWindow";
        case Target::Fullscreen:
            return "Fullscreen";
        case Target::Root:
            return "Root";
        case Target::GivenWindow:
            return "GivenWindow";
    }
    return "";
}

struct LostServerCase {
    Target target;
    DrawingPath path;
};

void PrintTo(const LostServerCase& testCase, std::ostream* out) {
    *out << targetName(testCase.target) << " drawn by " << testCase.path.name;
}

std::string caseName(const ::testing::TestParamInfo<LostServerCase>& caseInfo) {
    return std::string(targetName(caseInfo.param.target)) + caseInfo.param.path.name;
}

// One saver on a server of its own, the window it is given made by an owner of its own.
struct SaverOnDoomedServer {
    PrivateXServer server;
    WindowOwner owner;
    SaverProcess saver;
    double startedAt = 0.0;
    double lostAt = 0.0;
    double cpuAtLoss = 0.0;
    SaverEnd end;
    SaverEnd endBeforeLoss;
    bool settled = false;  // ended, or given up on
};

::testing::AssertionResult startOnDoomedServer(SaverOnDoomedServer& run,
                                               const LostServerCase& testCase) {
    if (!launchOnUnsharedNumber(run.server)) return ::testing::AssertionFailure() << "no Xvfb";
    std::vector<std::string> arguments;
    switch (testCase.target) {
        case Target::OwnWindow:
            break;
        case Target::Fullscreen:
            arguments.push_back("-fullscreen");
            break;
        case Target::Root:
            arguments.push_back("-root");
            break;
        case Target::GivenWindow: {
            if (!run.owner.start(run.server.name(), kLossWindowWidth, kLossWindowHeight)) {
                return ::testing::AssertionFailure() << "no window of another client";
            }
            std::ostringstream id;
            id << "0x" << std::hex << run.owner.window();
            arguments.push_back("-window-id");
            arguments.push_back(id.str());
            break;
        }
    }
    run.saver.useDisplay(run.server.name());
    useDrawingPath(run.saver, testCase.path);
    run.startedAt = secondsNow();
    if (!run.saver.start(arguments)) return ::testing::AssertionFailure() << "no saver";
    return ::testing::AssertionSuccess();
}

// Kills the server at once and notes the moment and the saver's CPU time then.
void killServer(SaverOnDoomedServer& run) {
    run.server.killNow();
    run.lostAt = secondsNow();
    run.cpuAtLoss = cpuSeconds(run.saver.pid());
}

class SaverLosingItsServer : public ::testing::TestWithParam<LostServerCase> {};

TEST_P(SaverLosingItsServer, AtEveryStageOfStartUp) {
    // Offsets from 0 to 60 ms cover every stage of start-up on a fast machine; on a slow one the
    // later ones land in the first frames, where the same must hold.
    for (int delay : {0, 3, 6, 10, 15, 20, 30, 45, 60}) {
        SCOPED_TRACE("server killed " + std::to_string(delay) + " ms after the saver's start");
        SaverOnDoomedServer run;
        ASSERT_TRUE(startOnDoomedServer(run, GetParam()));
        pause(delay * 1e-3);
        killServer(run);
        run.end = awaitEnd(run.saver, run.lostAt + kEndsWithinSeconds);
        EXPECT_TRUE(endedAfterLoss(run.saver, run.end, run.lostAt, run.cpuAtLoss, kServerLoss));
    }
}

// The three targets xscreensaver and a user give, each way of drawing.
class SaverLosingItsServerLater : public SaverLosingItsServer {};

// Eight savers side by side, each on its own server, killed at moments spread over the first
// five seconds (one in each eighth, at a place drawn from a fixed seed): in the set-up, in a
// frame, in the swap, in the wait for the next frame.

TEST_P(SaverLosingItsServerLater, AtRandomMomentsOfItsFirstFiveSeconds) {
    constexpr int kRuns = 8;
    constexpr double kSpan = 5.0;
    std::mt19937 random(20261219u + static_cast<unsigned>(GetParam().target) * 2u +
                        (GetParam().path.variable != nullptr ? 1u : 0u));
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<std::unique_ptr<SaverOnDoomedServer>> runs;
    std::vector<double> moments;
    for (int i = 0; i < kRuns; ++i) {
        moments.push_back((i + within(random)) * kSpan / kRuns);
        runs.push_back(std::make_unique<SaverOnDoomedServer>());
        ASSERT_TRUE(startOnDoomedServer(*runs.back(), GetParam()));
    }
    // Every run is watched at once, so that each end is timed from its own loss.
    int open = kRuns;
    const double deadline = secondsNow() + kSpan + 30.0;
    while (open > 0 && secondsNow() < deadline) {
        for (int i = 0; i < kRuns; ++i) {
            SaverOnDoomedServer& run = *runs[static_cast<std::size_t>(i)];
            if (run.settled) continue;
            if (run.lostAt == 0.0) {
                if (secondsNow() < run.startedAt + moments[static_cast<std::size_t>(i)]) continue;
                if (checkEnd(run.saver, &run.endBeforeLoss)) {
                    run.settled = true;
                    --open;
                    continue;
                }
                killServer(run);
            } else if (checkEnd(run.saver, &run.end) ||
                       secondsNow() > run.lostAt + kEndsWithinSeconds) {
                run.settled = true;
                --open;
            }
        }
        pause(0.002);
    }
    for (int i = 0; i < kRuns; ++i) {
        SaverOnDoomedServer& run = *runs[static_cast<std::size_t>(i)];
        SCOPED_TRACE("server killed " + std::to_string(moments[static_cast<std::size_t>(i)]) +
                     " s after the saver's start");
        ASSERT_FALSE(run.endBeforeLoss.ended) << "it ended before its server was killed, "
                                              << describeStatus(run.endBeforeLoss.status) << "\n"
                                              << run.saver.errors();
        EXPECT_TRUE(endedAfterLoss(run.saver, run.end, run.lostAt, run.cpuAtLoss, kServerLoss));
    }
}

// The server stops (SIGSTOP) while the saver draws, so that the saver soon waits on it for an
// answer, in a frame or between frames, and is then killed: the connection dies under a request
// in flight.
TEST_P(SaverLosingItsServer, WhileItWaitsOnAServerThatStoppedMidFrame) {
    SaverOnDoomedServer run;
    ASSERT_TRUE(startOnDoomedServer(run, GetParam()));
    double share = 0.0;
    // Drawing: it has taken a fair share of a core for a while.
    ASSERT_TRUE(cpuShareComesTo(run.saver.pid(), false, 0.1, 0.5, 30.0, &share))
        << "it did not start drawing\n"
        << run.saver.errors();
    run.server.signal(SIGSTOP);
    // Held: every thread of it waits on the server.
    ASSERT_TRUE(cpuShareComesTo(run.saver.pid(), true, 0.02, 0.3, 30.0, &share))
        << "it went on without its server, " << share << " of a core";
    killServer(run);
    run.end = awaitEnd(run.saver, run.lostAt + kEndsWithinSeconds);
    EXPECT_TRUE(endedAfterLoss(run.saver, run.end, run.lostAt, run.cpuAtLoss, kServerLoss));
}

INSTANTIATE_TEST_SUITE_P(EitherWayOfDrawing, SaverLosingItsServer,
                         ::testing::Values(LostServerCase{Target::OwnWindow, kDefaultPath},
                                           LostServerCase{Target::Fullscreen, kDefaultPath},
                                           LostServerCase{Target::Root, kDefaultPath},
                                           LostServerCase{Target::GivenWindow, kDefaultPath},
                                           LostServerCase{Target::OwnWindow, kEglAlone},
                                           LostServerCase{Target::Fullscreen, kEglAlone},
                                           LostServerCase{Target::Root, kEglAlone},
                                           LostServerCase{Target::GivenWindow, kEglAlone}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(EitherWayOfDrawing, SaverLosingItsServerLater,
                         ::testing::Values(LostServerCase{Target::OwnWindow, kDefaultPath},
                                           LostServerCase{Target::Root, kDefaultPath},
                                           LostServerCase{Target::GivenWindow, kDefaultPath},
                                           LostServerCase{Target::OwnWindow, kEglAlone},
                                           LostServerCase{Target::Root, kEglAlone},
                                           LostServerCase{Target::GivenWindow, kEglAlone}),
                         caseName);

}  // namespace
