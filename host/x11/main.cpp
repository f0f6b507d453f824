#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "host/x11/fps_overlay.h"
#include "host/x11/glx_context.h"
#include "host/x11/options.h"
#include "host/x11/x11_window.h"
#include "renderer/renderer.h"
#include "scene/cereal_scene.h"

namespace {

// Set by SIGTERM (how xscreensaver ends its hacks) and SIGINT; the loop reads it.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

void installStopHandlers() {
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the sleep between frames ends early, so the loop sees the request at once.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void sleepBetweenFrames() {
    timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// Messages first, a frame whenever none is waiting; returns whether the window has gone.
bool runFrameLoop(SaverWindow& window, const GlxContext& context, Renderer& renderer,
                  const SaverOptions& options) {
    FpsOverlay overlay;
    bool gone = false;
    while (stopRequested == 0) {
        WindowEvents events;
        takeWindowEvents(window, &events);
        if (events.gone || windowLost(window)) {
            gone = true;
            break;
        }
        if (events.closeRequested) break;
        if (events.resized) renderer.reshape(window.width, window.height);
        if (XPending(window.display) > 0) continue;

        const double frameStart = options.showFps ? monotonicSeconds() : 0.0;
        renderer.renderFrame(options.useMirrors);
        if (options.showFps) drawFpsOverlay(overlay, window.width, window.height);
        swapGlxBuffers(context, window.window);
        if (options.showFps) countFpsFrame(overlay, frameStart, monotonicSeconds());
        sleepBetweenFrames();
    }
    releaseFpsOverlay(overlay);
    return gone;
}

}  // namespace

int main(int argc, char** argv) {
    SaverOptions options;
    const OptionsResult parsed =
        parseOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"), &options);
    switch (parsed.verdict) {
        case OptionsVerdict::Run:
            break;
        case OptionsVerdict::Help:
            std::fputs(usageText(), stdout);
            return 0;
        case OptionsVerdict::BadOption:
            std::fprintf(stderr, "vorlane: %s: %s\n%s", parsed.culprit, parsed.problem,
                         usageText());
            return 1;
        case OptionsVerdict::BadEnvironment:
            std::fprintf(stderr, "vorlane: %s: %s\n", parsed.problem, parsed.culprit);
            return 1;
    }

    installStopHandlers();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vorlane: cannot open the display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    installXErrorTrap();

    XVisualInfo* ownVisual = nullptr;
    if (options.target == DrawTarget::OwnWindow || options.target == DrawTarget::Fullscreen) {
        ownVisual = chooseOwnWindowVisual(display, DefaultScreen(display));
    }
    SaverWindow window;
    const char* problem = "";
    const bool opened = openSaverWindow(display, options, ownVisual, &window, &problem);
    if (ownVisual != nullptr) XFree(ownVisual);
    if (!opened) {
        std::fprintf(stderr, "vorlane: %s\n", problem);
        XCloseDisplay(display);
        return 1;
    }
    GlxContext context;
    if (!createGlxContext(display, window.window, &context, &problem)) {
        std::fprintf(stderr, "vorlane: %s\n", problem);
        closeSaverWindow(window, false);
        XCloseDisplay(display);
        return 1;
    }

    auto renderer = std::make_unique<Renderer>(createScene);
    renderer->setUp(window.width, window.height);
    const bool gone = runFrameLoop(window, context, *renderer, options);

    renderer->tearDown();
    renderer.reset();
    destroyGlxContext(context);
    closeSaverWindow(window, gone);
    XCloseDisplay(display);
    return 0;
}
