// The saver whose X server dies under it during start-up, at every stage it can be in: opening
// the display, choosing a visual, making the window, the context and its surface, the first
// frames. However far it got, it ends with status 1 and one line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"

namespace {

struct LostServerCase {
    const char* target;  // the option that names where to draw; empty for a window of its own
    std::vector<int> killAfterMilliseconds;
};

void PrintTo(const LostServerCase& testCase, std::ostream* out) {
    *out << (testCase.target[0] != '\0' ? testCase.target : "its own window");
}

class SaverLosingItsServer : public ::testing::TestWithParam<LostServerCase> {};

// A killed server's display number is free at once, and a saver that has not connected yet
// would find whichever server takes it next: another test's, which would then see a window it
// did not expect. So these servers take numbers far above those that servers choosing the first
// free one get, a range of this process's own.
bool launchOnUnsharedNumber(PrivateXServer& server) {
    const int first = 2000 + static_cast<int>(getpid() % 1000) * 20;
    for (int number = first; number < first + 20; ++number) {
        if (server.launch({"-screen", "0", "640x480x24"}, "Xvfb", "", number)) return true;
    }
    return false;
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

TEST_P(SaverLosingItsServer, EndsWithStatusOneAndOneLine) {
    const LostServerCase& testCase = GetParam();
    std::vector<std::string> arguments;
    if (testCase.target[0] != '\0') arguments.push_back(testCase.target);
    for (int delay : testCase.killAfterMilliseconds) {
        SCOPED_TRACE("server killed " + std::to_string(delay) + " ms after the saver's start");
        PrivateXServer server;
        ASSERT_TRUE(launchOnUnsharedNumber(server));
        SaverProcess saver;
        saver.useDisplay(server.name());
        ASSERT_TRUE(saver.start(arguments));
        pause(delay * 1e-3);
        server.killNow();

        int status = 0;
        ASSERT_TRUE(saver.waitForExit(30.0, &status)) << "still running without its server";
        const std::string errors = saver.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << describe(status) << "\n"
                                                                   << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("vorlane: ", 0), 0u) << errors;
        EXPECT_EQ(saver.output(), "");
    }
}

// Offsets from 0 to 60 ms cover every stage of start-up on a fast machine; on a slow one the
// later ones land in the first frames, where the same must hold.
const std::vector<int> kOffsets = {0, 3, 6, 10, 15, 20, 30, 45, 60};

INSTANTIATE_TEST_SUITE_P(AtEveryStageOfStartUp, SaverLosingItsServer,
                         ::testing::Values(LostServerCase{"", kOffsets},
                                           LostServerCase{"-fullscreen", kOffsets},
                                           LostServerCase{"-root", kOffsets}),
                         [](const ::testing::TestParamInfo<LostServerCase>& caseInfo) {
                             const std::string target = caseInfo.param.target;
                             return target.empty() ? std::string("OwnWindow") : target.substr(1);
                         });

}  // namespace
