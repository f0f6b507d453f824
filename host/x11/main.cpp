#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/linux/fps_overlay.h"
#include "host/linux/frame_schedule.h"
#include "host/linux/help_output.h"
#include "host/linux/monotonic_clock.h"
#include "host/linux/software_renderer.h"
#include "host/linux/standard_descriptors.h"
#include "host/linux/stop_request.h"
#include "host/x11/connection_loss.h"
#include "host/x11/desktop_capture.h"
#include "host/x11/options.h"
#include "host/x11/x11_gl.h"
#include "host/x11/x11_window.h"
#include "pictures/picture_atlas_scale.h"
#include "pictures/picture_loader.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"

namespace {

// Long enough for the teardown on a loaded machine, short enough that a saver told to stop while
// its X server does not answer is gone within about a second.
constexpr int kStopWatchdogMilliseconds = 750;

// The map or visibility change that ends an unseen spell comes as an event; the timeout is only
// a safety net.
constexpr std::int64_t kUnseenWaitMicroseconds = 500000;

double toSeconds(std::int64_t microseconds) {
    return static_cast<double>(microseconds) * 1e-6;
}

// Messages first, then a frame whenever one is due, waiting on the X connection in between;
// returns whether the window has gone.
bool runFrameLoop(SaverWindow& window, const X11Gl& gl, Renderer& renderer,
                  const SaverOptions& options, const PictureLoaderSettings& pictureSettings) {
    FpsOverlay overlay;
    PictureLoader* pictures = nullptr;
    bool picturesStarted = false;
    bool gone = false;
    FrameSchedule schedule;
    while (stopRequestSignal() == 0) {
        WindowEvents events;
        takeWindowEvents(window, &events);
        if (events.gone || windowLost(window)) {
            gone = true;
            break;
        }
        if (events.closeRequested) break;
        if (events.resized) renderer.reshape(window.width, window.height);
        if (XPending(window.display) > 0) continue;

        // Frames nobody can see are work for nothing: wait on the connection instead.
        if (!windowCanBeSeen(window)) {
            waitForEvents(window.display, stopRequestDescriptor(), kUnseenWaitMicroseconds);
            continue;
        }
        const std::int64_t frameStart = monotonicMicroseconds();
        const std::int64_t wait = waitForFrame(schedule, frameStart);
        if (wait > 0) {
            waitForEvents(window.display, stopRequestDescriptor(), wait);
            continue;
        }
        passReadyPictures(pictures, currentScene);
        renderer.renderFrame(options.frame.useMirrors);
        if (options.frame.showFps) drawFpsOverlay(overlay, window.width, window.height);
        swapX11Gl(gl, window.window);
        const std::int64_t swapped = monotonicMicroseconds();
        if (options.frame.showFps)
            countFpsFrame(overlay, toSeconds(frameStart), toSeconds(swapped));
        scheduleAfterSwap(schedule, swapped, options.frame.delayMicroseconds);
        // The user's pictures start loading once the carried ones are on screen, so that the
        // decoding never competes with the first frame.
        if (!picturesStarted) {
            PictureLoaderSettings sized = pictureSettings;
            sized.atlasScale = pictureAtlasScaleForContext(window.height);
            pictures = startPictureLoader(sized);
            picturesStarted = true;
        }
    }
    stopPictureLoader(pictures);
    return gone;
}

}  // namespace

int main(int argc, char** argv) {
    ClosedStandardDescriptors closed;
    if (!openStandardDescriptors(&closed)) return 1;
    SaverOptions options;
    const OptionsResult parsed =
        parseOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"), &options);
    switch (parsed.verdict) {
        case OptionsVerdict::Run:
            break;
        case OptionsVerdict::Help:
            return writeHelpText("vorlane", usageText(), closed);
        case OptionsVerdict::BadOption:
            std::fprintf(stderr, "vorlane: %s: %s\n%s", parsed.culprit, parsed.problem,
                         usageText());
            return 1;
        case OptionsVerdict::BadEnvironment:
            std::fprintf(stderr, "vorlane: %s: %s\n", parsed.problem, parsed.culprit);
            return 1;
    }

    const char* problem = "";
    if (!installStopRequest(kStopWatchdogMilliseconds, &problem)) {
        std::fprintf(stderr, "vorlane: %s\n", problem);
        return 1;
    }
    endOnLostConnection();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vorlane: cannot open the display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    if (!watchConnection(display, &problem)) {
        reportProblem(problem);
        XCloseDisplay(display);
        return 1;
    }
    installXErrorTrap();
    limitSoftwareRendererThreads(largestDrawablePixels(display, options));

    X11Gl gl;
    openX11Gl(display, eglAloneAskedFor(std::getenv("VORLANE_X11_GL")), &gl);
    XVisualInfo* ownVisual = nullptr;
    if (options.target == DrawTarget::OwnWindow || options.target == DrawTarget::Fullscreen) {
        ownVisual = chooseOwnWindowVisual(gl, DefaultScreen(display));
    }
    PictureLoaderSettings pictureSettings;
    const char* home = std::getenv("HOME");
    // The desktop's picture is taken before the saver's own window can show in it.
    if (options.pictures.desktop) {
        prepareDesktopPictures(display, options, home ? home : "", &pictureSettings);
    } else {
        pictureSettings.folder = pictureFolderToUse(options.pictures, home ? home : "", true);
    }
    pictureSettings.changeMinutes = options.pictures.changeMinutes;
    SaverWindow window;
    const bool opened = openSaverWindow(display, options, ownVisual, &window, &problem);
    if (ownVisual != nullptr) XFree(ownVisual);
    if (!opened) {
        reportProblem(problem);
        closeX11Gl(gl);
        stopWatchingConnection();
        XCloseDisplay(display);
        return 1;
    }
    if (!attachX11Gl(gl, window.window, &problem)) {
        reportProblem(problem);
        closeX11Gl(gl);
        closeSaverWindow(window, false);
        stopWatchingConnection();
        XCloseDisplay(display);
        return 1;
    }

    auto renderer = std::make_unique<Renderer>(createScene);
    renderer->setUp(window.width, window.height);
    const bool gone = runFrameLoop(window, gl, *renderer, options, pictureSettings);

    renderer->tearDown();
    renderer.reset();
    closeX11Gl(gl);
    closeSaverWindow(window, gone);
    stopWatchingConnection();
    XCloseDisplay(display);
    // Stopped by a signal: end by it, as xscreensaver and the shell expect of a hack.
    if (stopRequestSignal() != 0) endByStopSignal();
    return 0;
}
