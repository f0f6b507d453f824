/*
 * Holds the steps a run on Wayland is made of: waiting for events, starting OpenGL, drawing
 * frames, loading pictures and taking everything down. They share one SaverRun, and startGl must
 * have succeeded before a scene is advanced or drawn. advanceScene returns the configuration that
 * drawOutputFrame takes, so that several surfaces can show the same moment. When the outputs
 * outgrow the threads chosen at the start, followGlSize takes OpenGL down and calls startGl again.
 * The OpenGL steps that can fail return false and leave the reason in run.problem.
 */
#include "host/wayland/saver_run.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/linux/software_renderer.h"
#include "host/linux/stop_request.h"
#include "pictures/picture_atlas_scale.h"
#include "scene/cereal_scene.h"

void makeNothingCurrent(const SaverRun& run) {
    const char* ignored = "";
    if (run.gl.context != EGL_NO_CONTEXT) makeEglCurrent(run.gl, EGL_NO_SURFACE, &ignored);
}

bool compositorGone(wl_display* display) {
    return wl_display_get_error(display) != 0;
}

bool waitAndDispatch(wl_display* display, int timeoutMilliseconds, pollfd* others, int count) {
    // Events that EGL's own round trips read are queued already: handle them before waiting,
    // since they may be the very configure or frame callback that the loop waits for.
    if (wl_display_prepare_read(display) != 0) {
        // A nonzero result means that no read was announced, so there is none to cancel on this
        // way out.
        return wl_display_dispatch_pending(display) >= 0 && !compositorGone(display);
    }
    // A full socket is flushed as soon as the compositor reads; the poll waits for that too.
    const bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
    // The connection and the stop request hold the first two places, so others[i] is waited on at
    // waits[2 + i].
    std::vector<pollfd> waits = {{wl_display_get_fd(display), POLLIN, 0},
                                 {stopRequestDescriptor(), POLLIN, 0}};
    for (int i = 0; i < count; ++i) {
        // Cleared first, so that after a timeout or an interrupted poll the caller finds no stale
        // events here.
        others[i].revents = 0;
        waits.push_back(others[i]);
    }
    if (unsent) waits[0].events |= POLLOUT;
    const int polled = poll(waits.data(), static_cast<nfds_t>(waits.size()), timeoutMilliseconds);
    for (int i = 0; i < count && polled > 0; ++i)
        others[i].revents = waits[static_cast<size_t>(2 + i)].revents;
    // The read announced above must end in either a read or a cancel, whatever poll returned.
    if (polled > 0 && (waits[0].revents & POLLIN) != 0) {
        if (wl_display_read_events(display) < 0) return false;
    } else {
        wl_display_cancel_read(display);
        // A hang-up counts only when nothing is left to read, so that the compositor's last events
        // are still taken in.
        if (polled > 0 && (waits[0].revents & (POLLERR | POLLHUP)) != 0) return false;
    }
    return wl_display_dispatch_pending(display) >= 0 && !compositorGone(display);
}

long long drawnPixels(const SaverRun& run, const char* outputName) {
    long long total = 0;
    long long largest = 0;
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        if (!output->described) continue;
        int width = 0;
        int height = 0;
        outputLogicalSize(*output, &width, &height);
        // Widened before multiplying, so the product is reckoned in 64 bits. A 1920 x 1080 logical
        // size at scale 2 gives 8294400 pixels, which beats a 2880 x 1620 mode with 4665600.
        const long long scaled = static_cast<long long>(width) * output->scale *
                                 static_cast<long long>(height) * output->scale;
        const long long mode = static_cast<long long>(output->modeWidth) * output->modeHeight;
        const long long pixels = scaled > mode ? scaled : mode;
        if (pixels > largest) largest = pixels;
        if (outputName == nullptr || output->name == outputName) total += pixels;
    }
    return run.usesLayers ? total : largest;
}

bool startGl(SaverRun& run, long long pixels) {
    limitSoftwareRendererThreads(pixels);
    if (!openEglDisplay(EGL_PLATFORM_WAYLAND_KHR, run.session.display, &run.gl, &run.problem) ||
        !chooseEglWindowConfig(run.gl, 0, &run.problem) ||
        !createEglGlContext(run.gl, &run.problem) ||
        !makeEglCurrent(run.gl, EGL_NO_SURFACE, &run.problem)) {
        return false;
    }
    run.renderer = std::make_unique<Renderer>(createScene);
    // Only a placeholder size: drawOutputFrame reshapes the renderer to the surface before each
    // draw.
    run.renderer->setUp(1, 1);
    return true;
}

bool followGlSize(SaverRun& run, const char* outputName) {
    const long long pixels = drawnPixels(run, outputName);
    if (!softwareRendererNeedsMoreThreads(pixels)) return true;
    stopPictureLoader(run.pictures);
    run.pictures = nullptr;
    // Lets startPicturesAfterFirstFrame load the pictures again for the new renderer.
    run.picturesStarted = false;
    makeNothingCurrent(run);
    run.renderer->tearDown();
    run.renderer.reset();
    // The surfaces give up their EGL parts while the old display and context still exist.
    releaseSurfaceGl(run.toplevel, run.gl);
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        releaseSurfaceGl(output->surface, run.gl);
    }
    closeEglContext(run.gl);
    return startGl(run, pixels);
}

const MirrorConfig* advanceScene(SaverRun& run) {
    // Before advancing, so that the coming frame can already use them.
    passReadyPictures(run.pictures, currentScene);
    return run.renderer->advanceFrame();
}

bool drawOutputFrame(SaverRun& run, OutputSurface& surface, int scale, const MirrorConfig* config,
                     bool useMirrors, bool showFps, FrameOver over) {
    if (!prepareSurfaceForFrame(surface, run.gl, scale, &run.problem)) return false;
    run.renderer->reshape(surface.bufferWidth, surface.bufferHeight);
    run.renderer->drawAdvancedFrame(config, useMirrors);
    if (over.draw != nullptr) over.draw(over.data, surface.bufferWidth, surface.bufferHeight);
    if (showFps) drawFpsOverlay(run.overlay, surface.bufferWidth, surface.bufferHeight);
    // A frame callback belongs to the next commit, which the swap makes; requested after it, the
    // callback would wait for a later commit.
    requestFrameCallback(surface);
    if (!swapEglBuffers(run.gl, surface.eglSurface)) {
        run.problem = "cannot show a frame (the EGL swap failed)";
        return false;
    }
    return true;
}

namespace {

// In buffer pixels: the user's pictures get cells as large as the cards on the tallest output.
int tallestSurfaceHeight(const SaverRun& run) {
    int tallest = run.toplevel.bufferHeight;
    for (const std::unique_ptr<WaylandOutput>& output : run.session.outputs) {
        if (output->surface.bufferHeight > tallest) tallest = output->surface.bufferHeight;
    }
    return tallest;
}

}  // namespace

void choosePictures(SaverRun& run, const PictureOptions& options) {
    const char* home = std::getenv("HOME");
    // With the desktop option the folder setting is left as it was.
    if (!options.desktop) {
        run.pictureSettings.folder = pictureFolderToUse(options, home ? home : "", false);
    }
    run.pictureSettings.changeMinutes = options.changeMinutes;
    run.pictureSettings.program = "vorlane-wayland";
}

void startPicturesAfterFirstFrame(SaverRun& run) {
    if (run.picturesStarted) return;
    // The scale comes from the buffer heights at this moment and is not revised until the loader
    // is started again.
    run.pictureSettings.atlasScale = pictureAtlasScaleForContext(tallestSurfaceHeight(run));
    run.pictures = startPictureLoader(run.pictureSettings);
    run.picturesStarted = true;
}

void finishRun(SaverRun& run) {
    stopPictureLoader(run.pictures);
    run.pictures = nullptr;
    makeNothingCurrent(run);
    if (run.renderer) {
        run.renderer->tearDown();
        run.renderer.reset();
    }
    closeOutputSurface(run.toplevel, run.gl);
    // Removed outputs are closed too, since they still hold an OutputSurface.
    for (auto* list : {&run.session.outputs, &run.session.removedOutputs}) {
        for (const std::unique_ptr<WaylandOutput>& output : *list) {
            closeOutputSurface(output->surface, run.gl);
        }
    }
    closeEglContext(run.gl);
    closeWaylandSession(run.session);
}

double toSeconds(std::int64_t microseconds) {
    return static_cast<double>(microseconds) * 1e-6;
}

int millisecondsUntil(std::int64_t microseconds) {
    // Rounds up, so 1 gives 1 and 1001 gives 2: rounding down would turn the last part of a
    // millisecond into a wait of 0.
    return static_cast<int>((microseconds + 999) / 1000);
}
