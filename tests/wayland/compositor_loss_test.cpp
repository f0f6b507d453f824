// The real Wayland saver when its compositor goes, at any moment: Debian's sway, headless,
// killed at once (SIGKILL, no teardown of its own) while the saver connects, copies the outputs
// for --desktop, sets up EGL, makes its surfaces, draws, takes a new output or an output's
// removal, or waits for the frame callbacks of a compositor that has stopped. Each run must end
// within two seconds of the kill with status 1 and one line of its own, not by a signal, and
// spend no CPU after the loss.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/saver_process.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/saver_pictures.h"

namespace {

constexpr double kEndSeconds = 2.0;
constexpr double kPictureSeconds = 30.0;
// What the end of the frame in flight and the teardown after the loss may cost (measured at
// 10 to 90 ms, more under the sanitizers); a saver spinning after the loss spends about the
// whole time to its end, two seconds at the limit.
constexpr double kCpuAfterLossSeconds = 0.5;

enum class Moment {
    AfterStart,      // killDelay after the saver's start
    CopyingDesktop,  // killDelay after the start with --desktop, while it copies the outputs
    OutputAdded,     // killDelay after an output was added while it drew
    OutputRemoved,   // killDelay after an output was removed while it drew (nested sway)
    Stopped,         // stopped (SIGSTOP) while it drew, killed killDelay later
};

struct LossCase {
    Moment moment;
    int killDelayMs;
};

std::string caseName(const ::testing::TestParamInfo<LossCase>& info) {
    const char* names[] = {"KilledAt", "KilledWithDesktopAt", "KilledAfterAnOutputWasAdded",
                           "KilledAfterAnOutputWasRemoved", "StoppedThenKilled"};
    return std::string(names[static_cast<int>(info.param.moment)]) +
           std::to_string(info.param.killDelayMs) + "ms";
}

// Moments over the first five seconds, denser in the first half second, where the saver
// connects, sets up EGL and makes its surfaces; from a fixed seed, so that a failing moment
// is met again.
std::vector<LossCase> lossCases() {
    std::vector<LossCase> cases;
    std::mt19937 random(23);
    cases.push_back({Moment::AfterStart, 0});
    for (int i = 0; i < 8; ++i) {
        cases.push_back({Moment::AfterStart, i * 60 + static_cast<int>(random() % 60)});
    }
    for (int i = 0; i < 10; ++i) {
        cases.push_back({Moment::AfterStart, 500 + i * 450 + static_cast<int>(random() % 450)});
    }
    for (int delay : {20, 50, 90, 150, 250}) cases.push_back({Moment::CopyingDesktop, delay});
    for (int delay : {0, 5, 20, 50, 120, 300}) cases.push_back({Moment::OutputAdded, delay});
    for (int delay : {0, 10, 40, 150}) cases.push_back({Moment::OutputRemoved, delay});
    for (int delay : {100, 600}) cases.push_back({Moment::Stopped, delay});
    return cases;
}

class CompositorLoss : public ::testing::TestWithParam<LossCase> {
protected:
    void TearDown() override { stopNestedSway(sway_); }

    bool startSaver(SaverProcess& saver, const std::vector<std::string>& arguments) {
        for (const auto& variable : compositorVariables(sway_.guest)) {
            saver.setVariable(variable.first, variable.second);
        }
        return saver.start(arguments);
    }

    // Waits until the output shows the saver's picture: a drawn frame of many colours.
    bool waitForPicture(const std::string& output) {
        const double deadline = secondsNow() + kPictureSeconds;
        while (secondsNow() < deadline) {
            Image shot;
            if (screenshot(sway_.guest, output, &shot) && coarseColourCount(shot) >= 16)
                return true;
            pause(0.05);
        }
        return false;
    }

    NestedSway sway_;  // the host is used only where an output is removed
};

TEST_P(CompositorLoss, EndsWithinTwoSecondsWithStatusOneAndOneLine) {
    const LossCase c = GetParam();
    std::string problem;
    if (labwcChosen()) {
        // labwc in sway's place, for the moments that need no output added or removed.
        ASSERT_TRUE(startLabwc({{320, 240, 1}}, &sway_.guest, &problem)) << problem;
    } else if (c.moment == Moment::OutputRemoved) {
        // The second output added once the guest is up: a nested sway 1.10 started with two
        // does not answer.
        ASSERT_TRUE(startNestedSway(1, 320, 240, &sway_, &problem)) << problem;
        ASSERT_TRUE(swayCommand(sway_.guest, "create_output"));
        const double deadline = secondsNow() + kPictureSeconds;
        while (!swayHasOutput(sway_.guest, "WL-2") && secondsNow() < deadline) pause(0.05);
        ASSERT_TRUE(swayHasOutput(sway_.guest, "WL-2"));
    } else {
        // Two outputs, the second added by create_output.
        ASSERT_TRUE(startSway({{320, 240, 1}, {320, 240, 1}}, "", &sway_.guest, &problem, 1))
            << problem;
    }
    SaverProcess saver;
    ASSERT_TRUE(startSaver(saver, c.moment == Moment::CopyingDesktop
                                      ? std::vector<std::string>{"--desktop"}
                                      : std::vector<std::string>{}));
    const double started = secondsNow();
    switch (c.moment) {
        case Moment::AfterStart:
        case Moment::CopyingDesktop:
            pause(started + c.killDelayMs / 1000.0 - secondsNow());
            break;
        case Moment::OutputAdded:
            ASSERT_TRUE(waitForPicture("HEADLESS-1")) << saver.errors();
            ASSERT_TRUE(swayCommand(sway_.guest, "create_output"));
            pause(c.killDelayMs / 1000.0);
            break;
        case Moment::OutputRemoved:
            ASSERT_TRUE(waitForPicture("WL-2")) << saver.errors();
            ASSERT_TRUE(removeNestedOutput(sway_, "WL-1", &problem)) << problem;
            pause(c.killDelayMs / 1000.0);
            break;
        case Moment::Stopped:
            ASSERT_TRUE(waitForPicture("HEADLESS-1")) << saver.errors();
            ASSERT_EQ(kill(sway_.guest.pid, SIGSTOP), 0);
            pause(c.killDelayMs / 1000.0);
            break;
    }
    ASSERT_TRUE(saver.running()) << "ended before the compositor was killed:\n" << saver.errors();
    // The compositor is there to be killed, and then killed and reaped.
    int compositorStatus = 0;
    ASSERT_EQ(waitpid(sway_.guest.pid, &compositorStatus, WNOHANG), 0)
        << "the compositor ended before the kill";
    const double cpuAtLoss = cpuSeconds(saver.pid());
    stopCompositor(sway_.guest, true);
    const double lost = secondsNow();
    ASSERT_EQ(sway_.guest.pid, -1);

    // Seen ended but not yet reaped: /proc still has its CPU time.
    siginfo_t ended = {};
    while (secondsNow() < lost + kEndSeconds) {
        ended.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(saver.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                0 &&
            ended.si_pid == saver.pid()) {
            break;
        }
        pause(0.005);
    }
    const double cpuAfterLoss = cpuSeconds(saver.pid()) - cpuAtLoss;
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(ended.si_pid != 0 ? 1.0 : 0.0, &status))
        << "still running " << kEndSeconds << " s after the compositor was killed, having used "
        << cpuAfterLoss << " s of CPU since";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n"
                                   << saver.errors();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string errors = saver.errors();
    EXPECT_EQ(errors.rfind("vorlane-wayland: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(saver.output(), "");
    EXPECT_LT(cpuAfterLoss, kCpuAfterLossSeconds) << "CPU seconds after the loss";
    std::printf("ended %.0f ms after the kill, %.0f ms of CPU after it: %s",
                (secondsNow() - lost) * 1000, cpuAfterLoss * 1000, errors.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sway, CompositorLoss, ::testing::ValuesIn(lossCases()), caseName);

}  // namespace
