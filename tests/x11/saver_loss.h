#pragma once
// How the saver must end once its X server or its window has gone, and the pieces the tests of
// those losses share: a window whose owner is a process of its own, X servers on display
// numbers no other test takes, and the two ways the saver draws.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"

// The saver's two ways of drawing on X: its default, and EGL alone, which the environment's
// switch forces so that the way taken where GLX has nothing is tested as well.
struct DrawingPath {
    const char* name;
    const char* variable;  // VORLANE_X11_GL's value; null leaves it unset
};

const DrawingPath kDefaultPath = {"Default", nullptr};
const DrawingPath kEglAlone = {"EglAlone", "egl"};

inline void useDrawingPath(SaverProcess& saver, const DrawingPath& path) {
    // An empty value asks for nothing, as the variable unset would.
    saver.setVariable("VORLANE_X11_GL", path.variable != nullptr ? path.variable : "");
}

inline std::string describeStatus(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// How and when a saver ended: its wait status, the moment (secondsNow's clock) it was first
// seen gone and the CPU time it had used by then.
struct SaverEnd {
    bool ended = false;
    double at = 0.0;
    int status = 0;
    double cpu = 0.0;
};

// Looks once, without waiting; true once the saver has ended.
inline bool checkEnd(SaverProcess& saver, SaverEnd* end) {
    if (end->ended) return true;
    if (!saver.waitForExit(0.0, &end->status, &end->cpu)) return false;
    end->ended = true;
    end->at = secondsNow();
    return true;
}

// Polls until the saver ends or the deadline passes (a loss's moment plus kEndsWithinSeconds).
inline SaverEnd awaitEnd(SaverProcess& saver, double deadline) {
    SaverEnd end;
    while (!checkEnd(saver, &end) && secondsNow() < deadline) pause(0.005);
    return end;
}

// How soon the saver must be gone after a loss. The sanitizers make its start-up several times
// slower (about a second of CPU), and a window lost during the start-up is seen only once that
// is over, which on a crowded machine can take many seconds of waiting for a core; there the
// limit only tells an end from a hang, and the rule's CPU time tells a spin.
#ifdef VORLANE_SANITIZED
constexpr double kEndsWithinSeconds = 20.0;
#else
constexpr double kEndsWithinSeconds = 2.0;
#endif

// What a loss allows the saver: the end by status 0 where the loss is the documented end, and
// the CPU time it may still spend before it is gone (a spin would take all the time it had).
struct LossRule {
    bool endsWithZero;
    double cpuAfterLoss;
};

// The server's loss ends the saver at once, with no teardown.
constexpr LossRule kServerLoss = {false, 0.5};

// The end owed after a loss at lostAt (secondsNow's clock), when the saver had used cpuAtLoss
// seconds of CPU: gone within kEndsWithinSeconds, not by a signal, with status 1 and one line
// of its own on standard error, or, where the loss is the documented end, with status 0 and
// nothing said; and with no more CPU time after the loss than the rule allows.
inline ::testing::AssertionResult endedAfterLoss(SaverProcess& saver, const SaverEnd& end,
                                                 double lostAt, double cpuAtLoss,
                                                 const LossRule& rule) {
    if (!end.ended || end.at > lostAt + kEndsWithinSeconds) {
        const double cpuNow = end.ended ? end.cpu : cpuSeconds(saver.pid());
        return ::testing::AssertionFailure()
               << "still running " << kEndsWithinSeconds << " s after the loss, with "
               << cpuNow - cpuAtLoss << " s of CPU since\n"
               << saver.errors();
    }
    const std::string errors = saver.errors();
    if (WIFSIGNALED(end.status)) {
        return ::testing::AssertionFailure() << describeStatus(end.status) << "\n" << errors;
    }
    const int code = WEXITSTATUS(end.status);
    const auto lines = std::count(errors.begin(), errors.end(), '\n');
    const bool oneLine = lines == 1 && errors.rfind("vorlane: ", 0) == 0;
    if (!((code == 1 && oneLine) || (code == 0 && rule.endsWithZero && errors.empty()))) {
        return ::testing::AssertionFailure()
               << describeStatus(end.status) << " with " << lines << " lines on standard error:\n"
               << errors;
    }
    if (!saver.output().empty()) {
        return ::testing::AssertionFailure() << "it wrote " << saver.output();
    }
    if (end.cpu - cpuAtLoss > rule.cpuAfterLoss) {
        return ::testing::AssertionFailure()
               << end.cpu - cpuAtLoss << " s of CPU after the loss, before it ended";
    }
    return ::testing::AssertionSuccess() << describeStatus(end.status) << " " << end.at - lostAt
                                         << " s after the loss: " << errors;
}

// Small, for savers side by side on two cores, and 400 pixels wide: at that width (as at 640 and
// 1920) Mesa's EGL, once it finds the connection dead in a swap, cuts the frame into chunks of a
// negative number of lines and loops for ever, so the tables meet that case wherever it lands.
const std::vector<std::string> kLossScreen = {"-screen", "0", "400x300x24"};
constexpr int kLossWindowWidth = 400;
constexpr int kLossWindowHeight = 300;

// A killed server's display number is free at once, and a saver that has not connected yet
// would find whichever server takes it next: another test's, which would then see a window it
// did not expect. So the servers these tests kill take numbers far above those that servers
// choosing the first free one get, a range of this process's own.
inline bool launchOnUnsharedNumber(PrivateXServer& server) {
    const int first = 2000 + static_cast<int>(getpid() % 1000) * 20;
    for (int number = first; number < first + 20; ++number) {
        if (server.launch(kLossScreen, "Xvfb", "", number)) return true;
    }
    return false;
}

// A mapped window made by a process of its own, as a settings program or a panel makes the
// window that a hack is given; the server destroys it when that process ends. The owner holds
// its connection without reading from it, so its server can be killed without ending the test.
class WindowOwner {
public:
    WindowOwner() = default;
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() { end(); }

    bool start(const std::string& displayName, int width, int height) {
        int answer[2];
        int hold[2];
        // Close-on-exec, so that no saver started later holds the owner's pipes open.
        if (pipe2(answer, O_CLOEXEC) != 0) return false;
        if (pipe2(hold, O_CLOEXEC) != 0) {
            close(answer[0]);
            close(answer[1]);
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Other owners' pipes too: a copy held here would keep them from ending.
            for (int descriptor = 3; descriptor < 1024; ++descriptor) {
                if (descriptor != answer[1] && descriptor != hold[0]) close(descriptor);
            }
            Window window = 0;
            Display* display = XOpenDisplay(displayName.c_str());
            if (display != nullptr) {
                const int screen = DefaultScreen(display);
                window = XCreateSimpleWindow(
                    display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                    BlackPixel(display, screen));
                XMapWindow(display, window);
                XSync(display, False);
            }
            if (write(answer[1], &window, sizeof window) != sizeof window) _exit(1);
            char byte = 0;
            // Until the test lets go: then the process ends, and the server destroys the window.
            while (read(hold[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(answer[1]);
        close(hold[0]);
        hold_ = hold[1];
        const bool started = pid_ > 0 && read(answer[0], &window_, sizeof window_) ==
                                             static_cast<ssize_t>(sizeof window_);
        close(answer[0]);
        return started && window_ != 0;
    }

    Window window() const { return window_; }

    // Ends the owner, as its program would end: the server destroys its window.
    void end() {
        if (hold_ >= 0) close(hold_);
        hold_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    Window window_ = 0;
};
