#include "host/wayland/lock_run.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ext-session-lock-v1-client.h"
#include "host/linux/frame_schedule.h"
#include "host/linux/monotonic_clock.h"
#include "host/linux/stop_request.h"
#include "host/wayland/desktop_pictures.h"
#include "host/wayland/lock_daemon.h"
#include "host/wayland/lock_password.h"
#include "host/wayland/lock_signals.h"
#include "host/wayland/lock_surface.h"
#include "host/wayland/saver_run.h"
#include "host/wayland/session_lock.h"

namespace {

// As the saver's: a stop before the lock is asked for ends it within about a second.
constexpr int kStopWatchdogMilliseconds = 750;
constexpr int kAnswerMilliseconds = 5000;
// For the compositor to take the unlock before the connection closes.
constexpr int kUnlockAnswerMilliseconds = 5000;

enum class LockEnd {
    Unlocked,        // status 0
    Refused,         // finished before locked: status 1, with a line
    Ended,           // finished after locked: the compositor ended it
    CompositorGone,  // status 1, with a line
    Failed,          // status 1, with problem
};

struct LockRun {
    SaverRun run;
    SessionLock lock;
    LockPassword password;
    int drawingScale = 1;      // the buffer scale of the surface being drawn, for the prompt
    int readyDescriptor = -1;  // -daemonize's word to the first process
    std::int64_t lockedAt = 0;
};

// Gives every output a lock surface at once, described or not: the compositor configures it
// with the output's size, and the scale follows when the output tells it. Releases the
// surfaces of outputs the compositor removed.
bool followLockOutputs(LockRun& lock) {
    SaverRun& run = lock.run;
    if (!run.session.removedOutputs.empty()) makeNothingCurrent(run);
    for (const std::unique_ptr<WaylandOutput>& output : run.session.removedOutputs) {
        closeOutputSurface(output->surface, run.gl);
        releaseWaylandOutput(*output);
    }
    run.session.removedOutputs.clear();
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        if (output->surface.surface != nullptr) continue;
        if (!openLockSurface(run.session.compositor, lock.lock.lock, output->output,
                             run.session.scaling, &output->surface)) {
            run.problem = "cannot make a lock surface";
            return false;
        }
    }
    return true;
}

bool graceHolds(const LockRun& lock, long graceSeconds, std::int64_t now) {
    return lock.lock.locked && now - lock.lockedAt < std::int64_t{graceSeconds} * 1000000;
}

// What has happened since the last look, in the order that makes sense of it: the lock's own
// state first, then the ways to unlock.
bool unlockWanted(LockRun& lock, const WaylandOptions& options, std::int64_t now) {
    LockInput& input = lock.run.session.lockInput;
    if (input.active) passwordInputSeen(lock.password, now);
    input.active = false;
    const bool dismissed = input.dismissing;
    input.dismissing = false;
    followPasswordCheck(lock.password);
    if (!lock.lock.locked) return false;
    if (unlockSignalCame() || lock.password.accepted) return true;
    return dismissed && graceHolds(lock, options.graceSeconds, now);
}

void drawPromptOver(void* data, int bufferWidth, int bufferHeight) {
    LockRun& lock = *static_cast<LockRun*>(data);
    drawPasswordPrompt(lock.password, bufferWidth, bufferHeight, lock.drawingScale,
                       monotonicMicroseconds());
}

void keymapCame(void* data, const char* text, std::uint32_t size) {
    passwordKeymap(static_cast<LockRun*>(data)->password, text, size);
}

void keyCame(void* data, std::uint32_t key) {
    passwordKey(static_cast<LockRun*>(data)->password, key);
}

void modifiersCame(void* data, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group) {
    passwordModifiers(static_cast<LockRun*>(data)->password, depressed, latched, locked, group);
}

LockEnd runLockLoop(LockRun& lock, const WaylandOptions& options) {
    SaverRun& run = lock.run;
    FrameSchedule schedule;
    std::vector<OutputSurface*> ready;
    std::vector<int> scales;
    while (true) {
        if (lock.lock.finished) return lock.lock.locked ? LockEnd::Ended : LockEnd::Refused;
        const std::int64_t now = monotonicMicroseconds();
        if (lock.lock.locked && lock.lockedAt == 0) {
            lock.lockedAt = now;
            // Only what comes after the lock counts for the grace.
            run.session.lockInput.dismissing = false;
            announceLocked(&lock.readyDescriptor);
        }
        if (unlockWanted(lock, options, now)) return LockEnd::Unlocked;
        if (!followLockOutputs(lock)) return LockEnd::Failed;

        ready.clear();
        scales.clear();
        for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
            if (!lockSurfaceReady(output->surface)) continue;
            ready.push_back(&output->surface);
            scales.push_back(output->scale);
        }
        // A configure waits for no schedule: the compositor shows nothing of the surface until
        // a buffer of the new size comes.
        bool configureWaits = false;
        for (const OutputSurface* surface : ready) configureWaits |= surface->configurePending;
        const std::int64_t frameStart = monotonicMicroseconds();
        const std::int64_t wait = waitForFrame(schedule, frameStart);
        if (ready.empty() || (wait > 0 && !configureWaits)) {
            pollfd others[] = {{unlockSignalDescriptor(), POLLIN, 0},
                               {passwordCheckFd(lock.password.checker), POLLIN, 0}};
            if (!waitAndDispatch(run.session.display, ready.empty() ? -1 : millisecondsUntil(wait),
                                 others, 2)) {
                return LockEnd::CompositorGone;
            }
            continue;
        }
        const MirrorConfig* config = advanceScene(run);
        for (size_t i = 0; i < ready.size(); ++i) {
            takeLockConfigure(*ready[i]);
            lock.drawingScale = scales[i];
            if (drawOutputFrame(run, *ready[i], scales[i], config, options.frame.useMirrors,
                                options.frame.showFps, FrameOver{drawPromptOver, &lock})) {
                continue;
            }
            return compositorGone(run.session.display) ? LockEnd::CompositorGone : LockEnd::Failed;
        }
        if (compositorGone(run.session.display)) return LockEnd::CompositorGone;
        const std::int64_t swapped = monotonicMicroseconds();
        if (options.frame.showFps) {
            countFpsFrame(run.overlay, toSeconds(frameStart), toSeconds(swapped));
        }
        scheduleAfterSwap(schedule, swapped, options.frame.delayMicroseconds);
        startPicturesAfterFirstFrame(run);
    }
}

// The unlock, then a round trip, so that the compositor has it before the connection goes.
void closeLockSurfaces(SaverRun& run) {
    makeNothingCurrent(run);
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        closeOutputSurface(output->surface, run.gl);
    }
}

void unlockAndWait(LockRun& lock) {
    unlockSession(lock.lock);
    closeLockSurfaces(lock.run);
    roundTripWithin(lock.run.session, kUnlockAnswerMilliseconds);
}

// What ended the connection: a protocol error the compositor reported names its interface and
// code (a locker's fault; a session it had locked stays locked), anything else is the compositor
// gone.
std::string connectionEnd(wl_display* display, bool locked) {
    if (wl_display_get_error(display) != EPROTO) return "the Wayland compositor went away";
    const wl_interface* interface = nullptr;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, nullptr);
    return std::string("the compositor ended the connection for a protocol error (") +
           (interface != nullptr ? interface->name : "unknown") + " error " + std::to_string(code) +
           ")" + (locked ? "; the session stays locked" : "");
}

int fail(const char* problem) {
    std::fprintf(stderr, "vorlane-wayland: %s\n", problem);
    return 1;
}

}  // namespace

int runLock(const WaylandOptions& options) {
    const char* problem = "";
    LockRun lock;
    if (options.daemonize && !daemonizeUntilLocked(&lock.readyDescriptor, &problem)) {
        return fail(problem);
    }
    if (!installStopRequest(kStopWatchdogMilliseconds, &problem) ||
        !installUnlockSignal(&problem)) {
        return fail(problem);
    }
    SaverRun& run = lock.run;
    run.session.forLock = true;
    choosePictures(run, options.pictures);
    if (!openWaylandSession(&run.session, kAnswerMilliseconds, &run.connectProblem)) {
        if (stopRequestSignal() != 0) endByStopSignal();
        return fail(run.connectProblem.c_str());
    }
    run.session.lockInput.thresholdPixels = static_cast<std::int32_t>(options.thresholdPixels);
    std::string passwordProblem;
    if (!startLockPassword(lock.password, &passwordProblem)) {
        finishRun(run);
        return fail(passwordProblem.c_str());
    }
    run.session.lockInput.keys = LockKeyHandler{&lock, keymapCame, keyCame, modifiersCame};
    // Never a lock of the program's own making (surfaces over the desktop that another client,
    // a crash or a compositor's shortcut could take away): without the protocol, nothing.
    if (run.session.lockManager == nullptr) {
        finishRun(run);
        return fail(
            "the compositor does not offer ext-session-lock-v1, so the session cannot be "
            "locked (sway 1.8 and later, labwc and Hyprland have it)");
    }
    // The outputs are copied before the lock hides them.
    if (options.pictures.desktop) {
        prepareDesktopPictures(run.session, nullptr, options.pictures.desktopOption,
                               &run.pictureSettings);
    }
    LockEnd end = LockEnd::Failed;
    if (startGl(run, drawnPixels(run, nullptr))) {
        // From the lock's request on, no stop signal ends it; one that came before still does,
        // with nothing locked.
        ignoreStopSignals();
        if (stopRequestSignal() != 0) {
            finishRun(run);
            endByStopSignal();
        }
        requestSessionLock(run.session.lockManager, &lock.lock);
        end = runLockLoop(lock, options);
    }
    if (end == LockEnd::Failed && compositorGone(run.session.display)) {
        end = LockEnd::CompositorGone;
    }
    const char* message = nullptr;
    std::string ending;
    switch (end) {
        case LockEnd::Unlocked:
            unlockAndWait(lock);
            break;
        case LockEnd::Refused:
            message = "the compositor did not lock the session (another locker may hold the lock)";
            break;
        case LockEnd::Ended:
            message = "the compositor ended the lock";
            break;
        case LockEnd::CompositorGone:
            ending = connectionEnd(run.session.display, lock.lock.locked);
            message = ending.c_str();
            break;
        case LockEnd::Failed:
            message = run.problem;
            break;
    }
    // The lock surfaces go before the lock they were made from.
    closeLockSurfaces(run);
    abandonSessionLock(lock.lock);
    releasePasswordPrompt(lock.password);
    finishRun(run);
    if (message != nullptr) return fail(message);
    return 0;
}
