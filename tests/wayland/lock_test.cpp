// Runs vorlane-wayland --lock on Debian 13's sway 1.10 and labwc 0.8 (both have
// ext-session-lock-v1), in a throw-away copy of the Debian 13 root, as a user of the test's own
// with a known password, so that PAM checks it through the package's /etc/pam.d/vorlane against a
// real /etc/shadow. Each case first proves the session locked (the test's own window gone from
// grim's pictures, and a second locker refused by the compositor) before it judges anything.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pictures/desktop_blocks.h"
#include "tests/support/saver_process.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/desktop_painter.h"
#include "tests/wayland/saver_pictures.h"
#include "tests/wayland/test_client.h"

namespace {

constexpr double kLockSeconds = 30.0;
constexpr double kExitSeconds = 20.0;
// pam_unix waits about two seconds after a wrong password, more on a busy machine.
constexpr double kCheckSeconds = 30.0;
constexpr const char* kUser = "vorlanelock";
constexpr const char* kPassword = "Kaleido-42!";
constexpr const char* kRefused = "vorlane-wayland: the password was refused\n";
const unsigned char kMagenta[3] = {255, 0, 255};
// labwc takes no commands from outside: the test adds and removes an output of its headless
// backend by keys of its keyboard, which labwc keeps for itself, also while locked.
constexpr const char* kVirtualOutput = "VIRTUAL-1";
constexpr std::uint32_t kAddOutputKey = 67;     // F9
constexpr std::uint32_t kRemoveOutputKey = 68;  // F10
constexpr const char* kLabwcKeybinds =
    "<keyboard><keybind key=\"F9\" allowWhenLocked=\"yes\">"
    "<action name=\"VirtualOutputAdd\" output_name=\"VIRTUAL-1\"/></keybind>\n"
    "<keybind key=\"F10\" allowWhenLocked=\"yes\">"
    "<action name=\"VirtualOutputRemove\" output_name=\"VIRTUAL-1\"/></keybind></keyboard>\n";

// Once for the process: the user, with its password in /etc/shadow, and the package's PAM
// service, both inside this run's copy of the root.
bool prepareUser(std::string* problem) {
    static bool made = false;
    if (made) return true;
    if (geteuid() != 0 || std::system("sway --version | grep -q 'sway version 1.1'") != 0) {
        *problem = "not in the Debian 13 root as root (run through tools/in-debian13.sh)";
        return false;
    }
    const std::string commands = std::string("useradd -m -s /bin/sh ") + kUser + " && echo '" +
                                 kUser + ":" + kPassword + "' | chpasswd";
    if (std::system(commands.c_str()) != 0) {
        *problem = "cannot make the test's user";
        return false;
    }
    std::ifstream service(VORLANE_SOURCE_DIR "/resources/vorlane.pam", std::ios::binary);
    std::ofstream installed("/etc/pam.d/vorlane", std::ios::binary);
    installed << service.rdbuf();
    made = service.good() && installed.good();
    if (!made) *problem = "cannot install /etc/pam.d/vorlane";
    return made;
}

// Replaces a file of this run's copy of the root.
bool writeRootFile(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return file.good();
}

class SwayLock : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(prepareUser(&problem)) << problem;
        runCompositorsAs(kUser);
        if (labwc_) {
            ASSERT_TRUE(startLabwc({}, &compositor_, &problem, kLabwcKeybinds)) << problem;
        } else {
            const char* floating =
                "for_window [app_id=\"vorlane-test-window\"] floating enable, move position 0 "
                "0\ndefault_floating_border none\n";
            ASSERT_TRUE(startSway({{640, 480, 1}}, floating, &compositor_, &problem)) << problem;
        }
        const char* clientProblem = "";
        ASSERT_TRUE(connectTestClient(compositor_, &client_, &clientProblem)) << clientProblem;
        if (!labwc_) {
            ASSERT_TRUE(swayCommand(compositor_, "seat - cursor set 320 240"));
        }
        ASSERT_TRUE(showTestWindow(client_, 200, 150, 0xff00ff));
        ASSERT_TRUE(windowShows(true)) << "the test's window never showed";
    }

    void TearDown() override {
        disconnectTestClient(client_);
        stopCompositor(compositor_);
    }

    void startLock(SaverProcess& saver, const std::vector<std::string>& arguments) {
        const passwd* user = getpwnam(kUser);
        ASSERT_NE(user, nullptr);
        saver.startThrough({"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                            "--regid=" + std::to_string(user->pw_gid), "--init-groups"});
        for (const auto& variable : compositorVariables(compositor_)) {
            saver.setVariable(variable.first, variable.second);
        }
        saver.setVariable("HOME", user->pw_dir);
        // A shader cache named by the test's caller belongs to root: the user's own takes its
        // place, or Mesa says on standard error that it cannot use it.
        saver.setVariable("MESA_SHADER_CACHE_DIR", std::string(user->pw_dir) + "/.cache/mesa");
        saver.setVariable("USER", kUser);
        if (std::getenv("LOCK_DEBUG")) saver.setVariable("WAYLAND_DEBUG", "1");
        std::vector<std::string> words = {"--lock"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(saver.start(words));
    }

    // Whether the window shows (or does not), within the limit; the client answers sway's
    // events meanwhile.
    bool windowShows(bool shown) {
        const double deadline = secondsNow() + kLockSeconds;
        while (secondsNow() < deadline) {
            pumpTestClient(client_, 20);
            Image shot;
            if (screenshot(compositor_, "HEADLESS-1", &shot) &&
                (magentaPixels(shot) > 20000) == shown &&
                (shown || (magentaPixels(shot) == 0 && coarseColourCount(shot) >= 16))) {
                return true;
            }
            pause(0.05);
        }
        return false;
    }

    // The session is locked for real: the window has gone under the kaleidoscope, and the
    // compositor refuses a second lock.
    ::testing::AssertionResult lockedForReal() {
        if (!windowShows(false)) {
            return ::testing::AssertionFailure() << "the window still shows";
        }
        SaverProcess second;
        startLock(second, {});
        int status = 0;
        if (!second.waitForExit(kExitSeconds, &status)) {
            return ::testing::AssertionFailure() << "a second locker still runs";
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1 ||
            second.errors().find("did not lock the session") == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "a second locker was not refused: " << second.errors();
        }
        return ::testing::AssertionSuccess();
    }

    size_t refusalsSaid(SaverProcess& saver) {
        const std::string errors = saver.errors();
        size_t said = 0;
        for (size_t at = errors.find(kRefused); at != std::string::npos;
             at = errors.find(kRefused, at + 1)) {
            ++said;
        }
        return said;
    }

    // Presses Return until a refusal shows that the locker has the keyboard, then waits until
    // the refusals of every Return pressed have come; *said is their number.
    bool keyboardReachesTheLocker(SaverProcess& saver, size_t* said) {
        size_t pressed = 0;
        const double deadline = secondsNow() + kLockSeconds;
        while (refusalsSaid(saver) == 0 && secondsNow() < deadline && saver.running()) {
            if (!typeOnTestKeyboard(client_, "\n")) return false;
            ++pressed;
            const double wait = secondsNow() + 0.5;
            while (refusalsSaid(saver) == 0 && secondsNow() < wait) pause(0.02);
        }
        if (refusalsSaid(saver) == 0) return false;
        // Each Return pressed is refused at most once, and the last one always is: the ones
        // before the locker had the keyboard are lost, the ones during a check wait for it.
        const double settle = secondsNow() + 2.0;
        while (secondsNow() < settle) pause(0.05);
        *said = refusalsSaid(saver);
        return *said <= pressed;
    }

    // Waits until the saver has said `count` refusals in all.
    bool refusalsCome(SaverProcess& saver, size_t count) {
        const double deadline = secondsNow() + kCheckSeconds;
        while (secondsNow() < deadline) {
            const std::string errors = saver.errors();
            size_t said = 0;
            for (size_t at = errors.find(kRefused); at != std::string::npos;
                 at = errors.find(kRefused, at + 1)) {
                ++said;
            }
            if (said >= count) return said == count;
            if (!saver.running()) return false;
            pause(0.05);
        }
        return false;
    }

    // Kills the locker outright; the desktop must never show again: pictures over a few
    // seconds, each without the test's window.
    void killLockAndExpectTheDesktopNeverShows(SaverProcess& saver) {
        saver.signal(SIGKILL);
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status));
        ASSERT_TRUE(WIFSIGNALED(status));
        const double until = secondsNow() + 3.0;
        int shots = 0;
        while (secondsNow() < until) {
            Image shot;
            if (screenshot(compositor_, "HEADLESS-1", &shot)) {
                ++shots;
                EXPECT_EQ(magentaPixels(shot), 0);
            }
            pumpTestClient(client_, 20);
        }
        EXPECT_GE(shots, 3);
    }

    void expectUnlocked(SaverProcess& saver) {
        int status = 0;
        ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still locked";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
        EXPECT_TRUE(windowShows(true)) << "the window does not show again";
    }

    // Whether the output comes to show a kaleidoscope of its full size, within the limit.
    bool outputShowsKaleidoscope(const std::string& output, int width, int height) {
        const double deadline = secondsNow() + kLockSeconds;
        while (secondsNow() < deadline) {
            pumpTestClient(client_, 20);
            Image shot;
            if (screenshot(compositor_, output, &shot) && shot.width == width &&
                shot.height == height && coarseColourCount(shot) >= 16) {
                return true;
            }
            pause(0.05);
        }
        return false;
    }

    // The cases that run on both compositors.
    void fiftyWrongTries() {
        // pam_unix without its pause after a failure, so that fifty take seconds, not minutes; the
        // check is the same pam_unix against the same /etc/shadow.
        ASSERT_TRUE(writeRootFile("/etc/pam.d/common-auth",
                                  "auth [success=1 default=ignore] pam_unix.so nullok nodelay\n"
                                  "auth requisite pam_deny.so\nauth required pam_permit.so\n"));
        SaverProcess saver;
        startLock(saver, {});
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        for (size_t attempt = 1; attempt <= 50; ++attempt) {
            ASSERT_TRUE(typeOnTestKeyboard(client_, "wrong" + std::to_string(attempt) + "\n"));
            ASSERT_TRUE(refusalsCome(saver, attempt)) << attempt << "\n" << saver.errors();
        }
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
        expectUnlocked(saver);
    }

    void kaleidoscopeGoesOnWhilePamIsSlow() {
        // The package's service with a module in front that makes a failure take six seconds.
        ASSERT_TRUE(writeRootFile("/etc/pam.d/vorlane",
                                  "auth optional pam_faildelay.so delay=6000000\n"
                                  "@include common-auth\n@include common-account\n"));
        SaverProcess saver;
        startLock(saver, {});
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        ASSERT_TRUE(typeOnTestKeyboard(client_, "wrong\n"));
        // Pictures for three seconds of the check: the drawing never waits for PAM, so each differs
        // from the one before (a frame loop held by the check would show one picture throughout).
        std::vector<Image> shots;
        const double until = secondsNow() + 3.0;
        while (secondsNow() < until) {
            Image shot;
            if (screenshot(compositor_, "HEADLESS-1", &shot)) shots.push_back(shot);
        }
        ASSERT_EQ(refusalsSaid(saver), 0u) << "the check was over before the pictures were";
        size_t changes = 0;
        for (size_t i = 1; i < shots.size(); ++i) changes += shots[i].rgb != shots[i - 1].rgb;
        // Far fewer than the 150 frames of three seconds at the default rate, to allow for a busy
        // machine; a frame loop held by the check would show no change at all.
        EXPECT_GE(changes, 15u) << "of " << shots.size() << " pictures";
        std::printf("%zu of %zu pictures changed during the check\n", changes, shots.size());
        ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
        ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
        expectUnlocked(saver);
    }

    // The test's window is 200 x 150 magenta pixels.
    static long magentaPixels(const Image& shot) {
        long count = 0;
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
            count += std::equal(kMagenta, kMagenta + 3, &shot.rgb[i]);
        }
        return count;
    }

    bool labwc_ = false;  // labwc instead of sway
    Compositor compositor_;
    TestClient client_;
};

// The same on labwc, the other compositor of Debian 13 with the session lock.
class LabwcLock : public SwayLock {
protected:
    void SetUp() override {
        labwc_ = true;
        SwayLock::SetUp();
    }
};

bool setPassword(const std::string& password) {
    const std::string command = std::string("echo '") + kUser + ":" + password + "' | chpasswd";
    return std::system(command.c_str()) == 0;
}

// The pid of the one vorlane-wayland --lock that runs, or -1.
pid_t lockerPid() {
    pid_t found = -1;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return found;
    while (dirent* entry = readdir(processes)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string line = readFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (line.find("vorlane-wayland") != std::string::npos &&
            line.find("--lock") != std::string::npos) {
            found = pid;
        }
    }
    closedir(processes);
    return found;
}

TEST_F(SwayLock, AWrongPasswordIsRefusedAndSaidSoAndTheRightOneUnlocks) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, "not-the-password\n"));
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    EXPECT_TRUE(saver.running());
    EXPECT_TRUE(windowShows(false));
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
    // Nothing typed ever reaches a message.
    EXPECT_EQ(saver.errors().find("not-the-password"), std::string::npos);
    EXPECT_EQ(saver.errors(), kRefused);
}

TEST_F(LabwcLock, AWrongPasswordIsRefusedAndTheRightOneUnlocks) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, "not-the-password\n"));
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    EXPECT_TRUE(windowShows(false));
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
    EXPECT_EQ(saver.errors(), kRefused);
}

TEST_F(LabwcLock, KilledWhileLockedItLeavesTheSessionLocked) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    killLockAndExpectTheDesktopNeverShows(saver);
}

TEST_F(LabwcLock, OutputsAddedAndRemovedWhileLockedShowTheKaleidoscope) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    Image none;
    ASSERT_FALSE(screenshot(compositor_, kVirtualOutput, &none)) << "the output is there already";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pressTestKey(client_, kAddOutputKey, true));
        ASSERT_TRUE(pressTestKey(client_, kAddOutputKey, false));
        bool added = false;
        const double deadline = secondsNow() + kLockSeconds;
        while (!added && secondsNow() < deadline) {
            Image shot;
            added = screenshot(compositor_, kVirtualOutput, &shot);
            if (!added) pause(0.1);
        }
        ASSERT_TRUE(added) << "labwc added no output";
        EXPECT_TRUE(outputShowsKaleidoscope(kVirtualOutput, 1920, 1080)) << saver.errors();
        ASSERT_TRUE(pressTestKey(client_, kRemoveOutputKey, true));
        ASSERT_TRUE(pressTestKey(client_, kRemoveOutputKey, false));
        bool removed = false;
        const double removedBy = secondsNow() + kLockSeconds;
        while (!removed && secondsNow() < removedBy) {
            Image shot;
            removed = !screenshot(compositor_, kVirtualOutput, &shot);
            if (!removed) pause(0.1);
        }
        ASSERT_TRUE(removed) << "labwc did not remove the output";
        ASSERT_TRUE(lockedForReal()) << saver.errors();
    }
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
    // No protocol error, no line at all.
    EXPECT_EQ(saver.errors(), "");
}

TEST_F(SwayLock, EditingKeysAndTypingDuringTheCheckAreTakenAsTheUserMeantThem) {
    struct Case {
        const char* name;
        std::string typed;
    };
    // Each ends in the right password, typed so that only the editing makes it right.
    const Case cases[] = {
        {"backspace", std::string(kPassword) + "xy\b\b\n"},
        {"escape clears", std::string("wrong\x1b") + kPassword + "\n"},
        {"typed while a wrong one is checked", std::string("wrong\n") + kPassword + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != cases[0].name) SetUp();
        SaverProcess saver;
        startLock(saver, {});
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        ASSERT_TRUE(typeOnTestKeyboard(client_, c.typed));
        expectUnlocked(saver);
        TearDown();
    }
}

TEST_F(SwayLock, ReturnHeldDownSubmitsOnce) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, "wrong"));
    ASSERT_TRUE(pressTestKey(client_, 28, true));  // Return, held
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    ASSERT_TRUE(pressTestKey(client_, 28, false));
    // The password's own Return comes after whatever the held one could have sent: by the
    // unlock, every refusal there was to say has been said.
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
    EXPECT_EQ(saver.errors(), kRefused);
}

TEST_F(SwayLock, SignalsToStopItAreIgnoredWhileLockedAndSigusr1Unlocks) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    for (int number : {SIGTERM, SIGINT, SIGHUP}) saver.signal(number);
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    EXPECT_TRUE(saver.running());
    saver.signal(SIGUSR1);
    expectUnlocked(saver);
    EXPECT_EQ(saver.errors(), "");
}

TEST_F(SwayLock, KilledWhileLockedItLeavesTheSessionLockedUntilANewLockUnlocksIt) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    killLockAndExpectTheDesktopNeverShows(saver);
    if (HasFatalFailure()) return;
    // sway lets a new locker take over the lock of one that died: the way back in. Its
    // refusal of an empty password (at once, from a pam_unix without its pause) shows that the
    // keys reach it.
    ASSERT_TRUE(writeRootFile("/etc/pam.d/common-auth",
                              "auth [success=1 default=ignore] pam_unix.so nullok nodelay\n"
                              "auth requisite pam_deny.so\nauth required pam_permit.so\n"));
    SaverProcess again;
    startLock(again, {});
    size_t refusals = 0;
    ASSERT_TRUE(keyboardReachesTheLocker(again, &refusals)) << again.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(again);
}

TEST_F(SwayLock, FiftyWrongPasswordsInARowLeaveItLockedAndAnswering) {
    fiftyWrongTries();
}

TEST_F(LabwcLock, FiftyWrongPasswordsInARowLeaveItLockedAndAnswering) {
    fiftyWrongTries();
}

TEST_F(SwayLock, AnInputOfTenThousandCharactersIsRefusedAndTheLockGoesOn) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    // In pieces, each waited for, so that neither the test's connection nor the locker's fills.
    for (int piece = 0; piece < 250; ++piece) {
        ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(40, 'a'))) << piece;
        pumpTestClient(client_, 5);
    }
    ASSERT_TRUE(typeOnTestKeyboard(client_, "\n"));
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
}

TEST_F(SwayLock, APasswordWithALetterOfASecondLayoutUnlocks) {
    // On a German keyboard the key right of L types ä: the keymap decides, not the key code.
    ASSERT_TRUE(setPassword("s\xc3\xa4ge7"));
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    // The same keys with the US keymap are "s'ge7": refused.
    ASSERT_TRUE(typeOnTestKeyboard(client_, "s'ge7\n"));
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    ASSERT_TRUE(setTestKeymap(client_, "pc+de"));
    for (std::uint32_t code : {31u, 40u, 34u, 18u, 8u, 28u}) {  // s ä g e 7 Return
        ASSERT_TRUE(pressTestKey(client_, code, true));
        ASSERT_TRUE(pressTestKey(client_, code, false));
    }
    expectUnlocked(saver);
}

TEST_F(SwayLock, APasswordWithAccentsTypedThroughADeadKeyOrAComposeSequenceUnlocks) {
    // The keys are the same US positions in both keymaps of a case: only the dead key or the
    // Compose key of the second one (as a user's layout or xkb option compose:ralt gives it),
    // and the compose table of the saver's UTF-8 locale, make the accented letter.
    struct Case {
        const char* name;
        const char* password;
        const char* keymap;
        bool compose;      // the Right Alt key (Compose in the keymap) pressed first
        const char* keys;  // typed by US key positions, as typeOnTestKeyboard does
    };
    const Case cases[] = {
        {"dead acute of us(intl)",
         "caf\xc3\xa9"
         "9",
         "pc+us(intl)", false, "caf'e9"},
        {"Compose \" o", "\xc3\xb6l7", "pc+us+compose(ralt)", true, "\"ol7"},
    };
    constexpr std::uint32_t kRightAlt = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) SetUp();
        ASSERT_TRUE(setPassword(c.password));
        SaverProcess saver;
        saver.setVariable("LC_ALL", "C.UTF-8");
        startLock(saver, {});
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        // With the plain US keymap the same keys type the apostrophe or quote and the bare
        // letter: refused, and the refusal proves the keys reach the locker.
        if (c.compose) {
            ASSERT_TRUE(pressTestKey(client_, kRightAlt, true));
            ASSERT_TRUE(pressTestKey(client_, kRightAlt, false));
        }
        ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(c.keys) + "\n"));
        ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
        ASSERT_TRUE(setTestKeymap(client_, c.keymap));
        if (c.compose) {
            ASSERT_TRUE(pressTestKey(client_, kRightAlt, true));
            ASSERT_TRUE(pressTestKey(client_, kRightAlt, false));
        }
        ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(c.keys) + "\n"));
        expectUnlocked(saver);
        EXPECT_EQ(saver.errors(), kRefused);
        TearDown();
    }
    ASSERT_TRUE(setPassword(kPassword));
}

TEST_F(SwayLock, WithDesktopTheCardsShowTheOutputAsItWasBeforeTheLock) {
    // Eight blocks of colours of their own, and no window over them: a card cut from a copy
    // taken after the lock would show the lock's own surface, never these colours.
    disconnectTestClient(client_);
    const char* clientProblem = "";
    ASSERT_TRUE(connectTestClient(compositor_, &client_, &clientProblem)) << clientProblem;
    DesktopPainter painter;
    std::string problem;
    ASSERT_TRUE(paintDesktop(compositor_, {{"HEADLESS-1", {0, 0, 4, 2, 0}}}, &painter, &problem))
        << problem;
    bool painted = false;
    const double paintedBy = secondsNow() + kLockSeconds;
    while (!painted && secondsNow() < paintedBy) {
        Image desktop;
        painted = screenshot(compositor_, "HEADLESS-1", &desktop) &&
                  desktopColoursShown(blockColoursOn(desktop), desktop.width * desktop.height / 10)
                          .size() == 8;
        if (!painted) pause(0.1);
    }
    ASSERT_TRUE(painted) << "the output does not show its eight blocks";
    SaverProcess saver;
    startLock(saver, {"--desktop"});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    // Pictures of the lock (the blocks covered but for what the cards carry) with the blocks'
    // colours on the cards.
    bool onCards = false;
    const double deadline = secondsNow() + 60.0;
    while (!onCards && secondsNow() < deadline && saver.running()) {
        Image shot;
        onCards = screenshot(compositor_, "HEADLESS-1", &shot) &&
                  blockPixels(shot) < static_cast<long>(shot.width) * shot.height / 2 &&
                  !desktopColoursShown(blockColoursOn(shot), 300).empty();
        if (!onCards) pause(0.1);
    }
    EXPECT_TRUE(onCards) << "the lock's cards show none of the desktop's colours\n"
                         << saver.errors();
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still locked";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
    EXPECT_EQ(saver.errors(), "");
    stopPainting(painter);
}

TEST_F(SwayLock, AKeyboardThatAppearsOnlyAfterTheLockIsAnswered) {
    // None at the lock, one added, one taken away and another added: the keymaps come as the
    // keyboards do, and nothing of it ends the lock. Keys that reach sway before the locker has
    // asked for the new keyboard are lost, so Return (an empty password, refused at once by a
    // pam_unix without its pause) is pressed until a refusal proves the keyboard is the locker's.
    ASSERT_TRUE(writeRootFile("/etc/pam.d/common-auth",
                              "auth [success=1 default=ignore] pam_unix.so nullok nodelay\n"
                              "auth requisite pam_deny.so\nauth required pam_permit.so\n"));
    disconnectTestClient(client_);
    const char* problem = "";
    ASSERT_TRUE(connectTestClient(compositor_, &client_, &problem, false)) << problem;
    ASSERT_TRUE(showTestWindow(client_, 200, 150, 0xff00ff));
    ASSERT_TRUE(windowShows(true));
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(addTestKeyboard(client_, "pc+de"));
    ASSERT_TRUE(removeTestKeyboard(client_));
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(addTestKeyboard(client_, "pc+us"));
    size_t refusals = 0;
    ASSERT_TRUE(keyboardReachesTheLocker(saver, &refusals)) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, "wrong\n"));
    ASSERT_TRUE(refusalsCome(saver, refusals + 1)) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
}

TEST_F(SwayLock, OutputsAddedUnpluggedOrChangedWhileLockedShowTheKaleidoscopeAtTheirSize) {
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(swayCommand(compositor_, "create_output"));
    ASSERT_TRUE(swayHasOutput(compositor_, "HEADLESS-2"));
    // sway gives a new output its configured mode, else its own default: the size the
    // compositor lists is the one to expect.
    EXPECT_TRUE(outputShowsKaleidoscope("HEADLESS-2", 1920, 1080) ||
                outputShowsKaleidoscope("HEADLESS-2", 1280, 720))
        << saver.errors();
    ASSERT_TRUE(swayCommand(compositor_, "output HEADLESS-2 unplug"));
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    // A monitor's mode change: the lock surface is configured anew, and its next buffer must
    // be of the new size, which is where lockers are most often ended by the compositor.
    ASSERT_TRUE(swayCommand(compositor_, "output HEADLESS-1 mode 800x600"));
    EXPECT_TRUE(outputShowsKaleidoscope("HEADLESS-1", 800, 600)) << saver.errors();
    ASSERT_TRUE(swayCommand(compositor_, "output HEADLESS-1 mode 640x480 scale 2"));
    EXPECT_TRUE(outputShowsKaleidoscope("HEADLESS-1", 640, 480)) << saver.errors();
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    expectUnlocked(saver);
    // No protocol error, no line at all.
    EXPECT_EQ(saver.errors(), "");
}

TEST_F(SwayLock, OutputsPoweredOffWhileLockedLeaveItAnswering) {
    // As swayidle's common line that powers the outputs off after the lock: no frame callbacks
    // come for a powered-off output, and the lock must take keys and check them all the same.
    // (Once powered on again, sway's headless outputs give grim no more pictures, so what they
    // show then is not judged here.)
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(swayCommand(compositor_, "output * power off"));
    ASSERT_TRUE(typeOnTestKeyboard(client_, "wrong\n"));
    ASSERT_TRUE(refusalsCome(saver, 1)) << saver.errors();
    ASSERT_TRUE(typeOnTestKeyboard(client_, std::string(kPassword) + "\n"));
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kExitSeconds, &status)) << "still locked";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
    EXPECT_EQ(saver.errors(), kRefused);
}

TEST_F(SwayLock, TheKaleidoscopeGoesOnWhilePamIsSlow) {
    kaleidoscopeGoesOnWhilePamIsSlow();
}

TEST_F(LabwcLock, TheKaleidoscopeGoesOnWhilePamIsSlow) {
    kaleidoscopeGoesOnWhilePamIsSlow();
}

// Whether the output's middle shows the prompt: a dark panel over most of the rectangle of the
// prompt's size (at the output's scale), with the light dots of what was typed on it. The
// kaleidoscope under it shows as no more than a dim tint through the panel.
bool showsPrompt(const Image& shot, int scale) {
    const int width = 360 * scale;
    const int height = 132 * scale;
    const int left = (shot.width - width) / 2;
    const int top = (shot.height - height) / 2;
    if (left < 0 || top < 0) return false;
    long dark = 0;
    long light = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const unsigned char* pixel = shot.at(x, y);
            const int largest = std::max({pixel[0], pixel[1], pixel[2]});
            const int smallest = std::min({pixel[0], pixel[1], pixel[2]});
            dark += largest < 110;
            light += smallest > 215;
        }
    }
    return dark > static_cast<long>(width) * height * 8 / 10 && light >= 20L * scale * scale;
}

TEST_F(SwayLock, TheFirstKeyShowsThePromptOnEveryOutputAndItFadesWithoutInput) {
    // A second output at scale 2: the prompt is drawn at its buffer's resolution.
    TearDown();
    std::string problem;
    const char* floating =
        "for_window [app_id=\"vorlane-test-window\"] floating enable, move position 0 0\n"
        "default_floating_border none\n";
    ASSERT_TRUE(startSway({{640, 480, 1}, {1280, 960, 2}}, floating, &compositor_, &problem))
        << problem;
    const char* clientProblem = "";
    ASSERT_TRUE(connectTestClient(compositor_, &client_, &clientProblem)) << clientProblem;
    ASSERT_TRUE(swayCommand(compositor_, "focus output HEADLESS-1"));
    ASSERT_TRUE(swayCommand(compositor_, "seat - cursor set 320 240"));
    ASSERT_TRUE(showTestWindow(client_, 200, 150, 0xff00ff));
    ASSERT_TRUE(windowShows(true));
    SaverProcess saver;
    startLock(saver, {});
    ASSERT_TRUE(lockedForReal()) << saver.errors();
    ASSERT_TRUE(outputShowsKaleidoscope("HEADLESS-2", 1280, 960)) << saver.errors();
    struct Output {
        const char* name;
        int scale;
    };
    const Output outputs[] = {{"HEADLESS-1", 1}, {"HEADLESS-2", 2}};
    // Until a key, no prompt.
    for (const Output& output : outputs) {
        Image shot;
        ASSERT_TRUE(screenshot(compositor_, output.name, &shot));
        EXPECT_FALSE(showsPrompt(shot, output.scale)) << output.name;
    }
    ASSERT_TRUE(typeOnTestKeyboard(client_, "x"));
    for (const Output& output : outputs) {
        bool shown = false;
        const double deadline = secondsNow() + kLockSeconds;
        while (!shown && secondsNow() < deadline) {
            Image shot;
            shown = screenshot(compositor_, output.name, &shot) && showsPrompt(shot, output.scale);
        }
        EXPECT_TRUE(shown) << output.name << " shows no prompt";
    }
    // Ten seconds without input, then it fades; a pointer move brings it back.
    bool gone = false;
    const double deadline = secondsNow() + kLockSeconds;
    while (!gone && secondsNow() < deadline) {
        Image shot;
        gone = screenshot(compositor_, "HEADLESS-1", &shot) && !showsPrompt(shot, 1) &&
               coarseColourCount(shot) >= 16;
        if (!gone) pause(0.2);
    }
    EXPECT_TRUE(gone) << "the prompt does not fade";
    ASSERT_TRUE(swayCommand(compositor_, "seat - cursor move 5 0"));
    ASSERT_TRUE(swayCommand(compositor_, "seat - cursor move 5 0"));
    bool back = false;
    const double again = secondsNow() + kLockSeconds;
    while (!back && secondsNow() < again) {
        Image shot;
        back = screenshot(compositor_, "HEADLESS-1", &shot) && showsPrompt(shot, 1);
    }
    EXPECT_TRUE(back) << "a pointer move does not show the prompt again";
    ASSERT_TRUE(typeOnTestKeyboard(client_, "\b" + std::string(kPassword) + "\n"));
    expectUnlocked(saver);
}

TEST_F(SwayLock, DaemonizeReturnsOnlyOnceTheSessionIsLocked) {
    SaverProcess saver;
    startLock(saver, {"-f"});
    int status = 0;
    ASSERT_TRUE(saver.waitForExit(kLockSeconds, &status)) << "-f did not return";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << saver.errors();
    // At the moment it returns the compositor already holds the lock.
    ASSERT_TRUE(lockedForReal());
    const pid_t locker = lockerPid();
    ASSERT_GT(locker, 0);
    kill(locker, SIGUSR1);
    EXPECT_TRUE(windowShows(true));
}

// The Wayland guide's swayidle line for the lock (docs/wayland.md), with a timeout of two seconds
// for five minutes, and without its before-sleep (the root has no logind to announce a sleep).
std::string readmeIdleLine() {
    const std::string readme = readFile(VORLANE_SOURCE_DIR "/docs/wayland.md");
    size_t at = readme.find("swayidle -w timeout 300 'vorlane-wayland --lock");
    if (at == std::string::npos) return "";
    std::string line = readme.substr(at, readme.find('\n', at) - at);
    line.replace(line.find("300"), 3, "2");
    const size_t sleep = line.find(" before-sleep");
    if (sleep != std::string::npos) line.erase(sleep);
    return line;
}

TEST_F(SwayLock, SwayidleAsTheGuideHasItLocksWhenTheSessionIsIdle) {
    const std::string line = readmeIdleLine();
    ASSERT_NE(line, "") << "docs/wayland.md gives no swayidle line for the lock";
    SaverProcess idle;
    const passwd* user = getpwnam(kUser);
    ASSERT_NE(user, nullptr);
    // The line as a shell runs it, vorlane-wayland found on the PATH (VORLANE_PROGRAM, the
    // word SaverProcess adds, is only the shell's $0).
    idle.startThrough({"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                       "--regid=" + std::to_string(user->pw_gid), "--init-groups", "sh", "-c",
                       "exec " + line});
    for (const auto& variable : compositorVariables(compositor_)) {
        idle.setVariable(variable.first, variable.second);
    }
    const std::string program = VORLANE_PROGRAM;
    idle.setVariable("PATH", program.substr(0, program.rfind('/')) + ":/usr/bin:/bin");
    idle.setVariable("HOME", user->pw_dir);
    idle.setVariable("MESA_SHADER_CACHE_DIR", std::string(user->pw_dir) + "/.cache/mesa");
    ASSERT_TRUE(idle.start({}));
    ASSERT_TRUE(lockedForReal()) << idle.errors();
    const pid_t locker = lockerPid();
    ASSERT_GT(locker, 0);
    idle.signal(SIGTERM);
    int status = 0;
    EXPECT_TRUE(idle.waitForExit(kExitSeconds, &status));
    // swayidle gone, the lock stays until unlocked.
    ASSERT_TRUE(lockedForReal());
    kill(locker, SIGUSR1);
    EXPECT_TRUE(windowShows(true));
}

TEST_F(SwayLock, APointerMoveUnlocksWithinTheGraceButNotWithout) {
    struct Case {
        const char* grace;
        bool unlocks;
    };
    for (const Case& c : {Case{"600", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.grace);
        if (!c.unlocks) SetUp();
        SaverProcess saver;
        startLock(saver, {"--grace", c.grace});
        ASSERT_TRUE(lockedForReal()) << saver.errors();
        // sway sends a lock surface no pointer enter until the pointer moves: the first move
        // is where it comes in, the second one away from there.
        ASSERT_TRUE(swayCommand(compositor_, "seat - cursor move 120 0"));
        ASSERT_TRUE(swayCommand(compositor_, "seat - cursor move 120 0"));
        if (c.unlocks) {
            expectUnlocked(saver);
        } else {
            // The move shows the prompt; the lock stays, as a second locker proves.
            ASSERT_TRUE(lockedForReal());
            EXPECT_TRUE(saver.running());
        }
        TearDown();
    }
}

}  // namespace

// Listing the tests needs no root; running them is done inside it.
int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
    if (!listing && std::getenv("VORLANE_IN_DEBIAN13") == nullptr) {
        std::vector<std::string> words = {VORLANE_SOURCE_DIR "/tools/in-debian13.sh",
                                          "--bind",
                                          VORLANE_BUILD_DIR,
                                          "--bind",
                                          VORLANE_SOURCE_DIR,
                                          "--"};
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
        words.push_back(self);
        for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
        std::vector<char*> pointers;
        for (std::string& word : words) pointers.push_back(&word[0]);
        pointers.push_back(nullptr);
        setenv("VORLANE_IN_DEBIAN13", "1", 1);
        // In the sanitizer build: the root has no llvm-symbolizer, and LeakSanitizer would say
        // so on every run of the saver; a report's frames are still named by module and offset,
        // and the suppressions still match by module.
        if (const char* leakOptions = std::getenv("LSAN_OPTIONS")) {
            setenv("LSAN_OPTIONS", (std::string(leakOptions) + ":symbolize=0").c_str(), 1);
        }
        execv(pointers[0], pointers.data());
        std::perror("tools/in-debian13.sh");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
