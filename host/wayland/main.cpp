#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/linux/frame_schedule.h"
#include "host/linux/help_output.h"
#include "host/linux/monotonic_clock.h"
#include "host/linux/standard_descriptors.h"
#include "host/linux/stop_request.h"
#include "host/wayland/desktop_pictures.h"
#include "host/wayland/lock_run.h"
#include "host/wayland/options.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/saver_run.h"
#include "host/wayland/wayland_session.h"
#include "pictures/picture_loader.h"

namespace {

// Long enough for the teardown on a loaded machine, short enough that a saver told to stop while
// its compositor does not answer is gone within about a second.
constexpr int kStopWatchdogMilliseconds = 750;

// A compositor answers its first round trips within milliseconds; far longer than that, on a
// busy machine too, and a socket that accepted the connection but never speaks Wayland (or a
// compositor that hangs at once) has held an idle daemon long enough.
constexpr int kAnswerMilliseconds = 5000;

enum class LoopEnd {
    Dismissed,       // input, or a window's close: status 0
    Stopped,         // a stop signal: death by it after the teardown
    CompositorGone,  // status 1, with a message
    Failed,          // status 1, with problem
};

bool coversOutput(const WaylandOutput& output, const WaylandOptions& options) {
    return options.outputName == nullptr || output.name == options.outputName;
}

// Gives every described output it covers a layer surface, once: an output whose surface the
// compositor closed keeps none. Releases the surfaces of outputs the compositor removed.
bool followOutputs(SaverRun& run, const WaylandOptions& options) {
    if (!run.session.removedOutputs.empty()) makeNothingCurrent(run);
    for (const std::unique_ptr<WaylandOutput>& output : run.session.removedOutputs) {
        closeOutputSurface(output->surface, run.gl);
        releaseWaylandOutput(*output);
    }
    run.session.removedOutputs.clear();
    if (!run.usesLayers) return true;
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        OutputSurface& surface = output->surface;
        if (surface.closed && surface.surface != nullptr) {
            makeNothingCurrent(run);
            closeOutputSurface(surface, run.gl);
        }
        if (surface.closed || surface.surface != nullptr) continue;
        if (!output->described || !coversOutput(*output, options)) continue;
        outputLogicalSize(*output, &surface.outputWidth, &surface.outputHeight);
        if (!openLayerSurface(run.session.compositor, run.session.layerShell, output->output,
                              run.kind, run.session.scaling, &surface)) {
            run.problem = "cannot make a layer surface";
            return false;
        }
    }
    return true;
}

// The output for a fullscreen toplevel: the one named, else the first; null lets the
// compositor choose.
const WaylandOutput* fullscreenOutput(const WaylandSession& session,
                                      const WaylandOptions& options) {
    for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
        if (coversOutput(*output, options)) return output.get();
    }
    return nullptr;
}

// Every surface that may take a frame now, each with the scale of its buffer.
struct ReadySurface {
    OutputSurface* surface;
    int scale;
};

void collectReadySurfaces(SaverRun& run, std::vector<ReadySurface>* ready) {
    ready->clear();
    if (!run.usesLayers) {
        if (readyToDraw(run.toplevel)) ready->push_back({&run.toplevel, 1});
        return;
    }
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        if (output->surface.surface != nullptr && readyToDraw(output->surface)) {
            ready->push_back({&output->surface, output->scale});
        }
    }
}

// The compositor's events, then a frame whenever one is due and some surface may take it:
// the scene advances once and every such surface draws that moment.
LoopEnd runFrameLoop(SaverRun& run, const WaylandOptions& options) {
    std::vector<ReadySurface> ready;
    FrameSchedule schedule;
    while (stopRequestSignal() == 0) {
        if (run.session.input.ended || run.toplevel.closeRequested) return LoopEnd::Dismissed;
        if (!followOutputs(run, options)) return LoopEnd::Failed;
        if (!followGlSize(run, options.outputName)) return LoopEnd::Failed;
        if (!run.usesLayers && run.toplevel.closed) return LoopEnd::Dismissed;

        collectReadySurfaces(run, &ready);
        const std::int64_t frameStart = monotonicMicroseconds();
        const std::int64_t wait = waitForFrame(schedule, frameStart);
        if (ready.empty() || wait > 0) {
            // Without a surface to draw, only the compositor's events wake it: no frames, no
            // work, for as long as it shows none of them.
            if (!waitAndDispatch(run.session.display,
                                 ready.empty() ? -1 : millisecondsUntil(wait))) {
                return LoopEnd::CompositorGone;
            }
            continue;
        }
        const MirrorConfig* config = advanceScene(run);
        for (const ReadySurface& target : ready) {
            if (drawOutputFrame(run, *target.surface, target.scale, config,
                                options.frame.useMirrors, options.frame.showFps)) {
                continue;
            }
            // A swap fails, among other reasons, when the compositor has just gone.
            return compositorGone(run.session.display) ? LoopEnd::CompositorGone : LoopEnd::Failed;
        }
        if (compositorGone(run.session.display)) return LoopEnd::CompositorGone;
        const std::int64_t swapped = monotonicMicroseconds();
        if (options.frame.showFps)
            countFpsFrame(run.overlay, toSeconds(frameStart), toSeconds(swapped));
        scheduleAfterSwap(schedule, swapped, options.frame.delayMicroseconds);
        startPicturesAfterFirstFrame(run);
    }
    return LoopEnd::Stopped;
}

SurfaceKind surfaceKindFor(const WaylandOptions& options, bool layerShell) {
    switch (options.mode) {
        case WaylandMode::Wallpaper:
            return SurfaceKind::Background;
        case WaylandMode::Window:
            return SurfaceKind::Window;
        case WaylandMode::Saver:
        case WaylandMode::Lock:
            break;
    }
    return layerShell ? SurfaceKind::Overlay : SurfaceKind::Fullscreen;
}

// The outputs have all been announced and described once the session is open: a name that none
// has would leave nothing to draw on and nothing to end the saver.
bool namedOutputExists(SaverRun& run, const WaylandOptions& options) {
    if (options.mode == WaylandMode::Window || options.outputName == nullptr ||
        fullscreenOutput(run.session, options) != nullptr) {
        return true;
    }
    run.problem = options.outputOption[1] == '-' ? "no output has the name given with --output"
                                                 : "no output has the name given with -output";
    return false;
}

// Chooses the surfaces and the input rules for the mode, as far as the compositor allows.
bool chooseSurfaces(SaverRun& run, const WaylandOptions& options) {
    WaylandSession& session = run.session;
    run.kind = surfaceKindFor(options, session.layerShell != nullptr);
    run.usesLayers = run.kind == SurfaceKind::Overlay || run.kind == SurfaceKind::Background;
    if (run.kind == SurfaceKind::Background && session.layerShell == nullptr) {
        run.problem =
            "wallpaper mode needs a compositor with the layer shell "
            "(wlr-layer-shell), as sway, labwc and KDE Plasma have";
        return false;
    }
    if (!run.usesLayers) {
        if (session.wmBase == nullptr) {
            run.problem = "the compositor offers neither the layer shell nor xdg-shell";
            return false;
        }
        const WaylandOutput* output =
            run.kind == SurfaceKind::Fullscreen ? fullscreenOutput(session, options) : nullptr;
        if (output != nullptr) {
            outputLogicalSize(*output, &run.toplevel.outputWidth, &run.toplevel.outputHeight);
        }
        if (!openToplevelSurface(session.compositor, session.wmBase,
                                 output != nullptr ? output->output : nullptr, run.kind,
                                 run.session.scaling, &run.toplevel)) {
            run.problem = "cannot make a window";
            return false;
        }
    }
    session.input.anyInputEnds = run.kind != SurfaceKind::Window;
    session.input.hideCursor = run.kind != SurfaceKind::Window;
    session.input.thresholdPixels = static_cast<std::int32_t>(options.thresholdPixels);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ClosedStandardDescriptors closed;
    if (!openStandardDescriptors(&closed)) return 1;
    WaylandOptions options;
    const WaylandOptionsResult parsed = parseWaylandOptions(argc, argv, &options);
    switch (parsed.verdict) {
        case WaylandOptionsVerdict::Run:
            break;
        case WaylandOptionsVerdict::Help:
            return writeHelpText("vorlane-wayland", waylandUsageText(), closed);
        case WaylandOptionsVerdict::BadOption:
            std::fprintf(stderr, "vorlane-wayland: %s: %s (see -help)\n", parsed.culprit,
                         parsed.problem);
            return 1;
    }

    if (options.mode == WaylandMode::Lock) return runLock(options);

    const char* problem = "";
    if (!installStopRequest(kStopWatchdogMilliseconds, &problem)) {
        std::fprintf(stderr, "vorlane-wayland: %s\n", problem);
        return 1;
    }
    SaverRun run;
    run.session.useSeat = options.mode != WaylandMode::Wallpaper;
    choosePictures(run, options.pictures);
    if (!openWaylandSession(&run.session, kAnswerMilliseconds, &run.connectProblem)) {
        if (stopRequestSignal() != 0) endByStopSignal();
        std::fprintf(stderr, "vorlane-wayland: %s\n", run.connectProblem.c_str());
        return 1;
    }
    LoopEnd end = LoopEnd::Failed;
    if (namedOutputExists(run, options)) {
        // The outputs are copied before the saver's surfaces can show in them.
        if (options.pictures.desktop) {
            prepareDesktopPictures(run.session, options.outputName, options.pictures.desktopOption,
                                   &run.pictureSettings);
        }
        if (chooseSurfaces(run, options) && startGl(run, drawnPixels(run, options.outputName)))
            end = runFrameLoop(run, options);
    }
    // Whatever failed, in the EGL set-up as much as in a frame: a lost connection is the cause.
    if (end == LoopEnd::Failed && compositorGone(run.session.display)) {
        end = LoopEnd::CompositorGone;
    }
    if (end == LoopEnd::CompositorGone) run.problem = "the Wayland compositor went away";
    const char* message =
        end == LoopEnd::Failed || end == LoopEnd::CompositorGone ? run.problem : nullptr;
    finishRun(run);
    // Stopped by a signal: end by it, as the shell and the idle daemon expect.
    if (stopRequestSignal() != 0) endByStopSignal();
    if (message != nullptr) {
        std::fprintf(stderr, "vorlane-wayland: %s\n", message);
        return 1;
    }
    return 0;
}
