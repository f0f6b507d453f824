#pragma once

#include <poll.h>
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/linux/egl_context.h"
#include "host/linux/fps_overlay.h"
#include "host/linux/picture_options.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/wayland_session.h"
#include "pictures/picture_loader.h"
#include "renderer/renderer.h"

// What a run of the saver, the wallpaper or the lock holds: the connection, the GL context and
// the renderer, the surfaces, the frame-rate line and the pictures.
struct SaverRun {
    WaylandSession session;
    EglContext gl;
    std::unique_ptr<Renderer> renderer;
    SurfaceKind kind = SurfaceKind::Overlay;
    // The xdg-shell surface, where there is no layer shell or in a window; layer and lock
    // surfaces belong to their outputs.
    OutputSurface toplevel;
    bool usesLayers = true;
    FpsOverlay overlay;
    PictureLoaderSettings pictureSettings;
    PictureLoader* pictures = nullptr;
    bool picturesStarted = false;
    const char* problem = "";
    std::string connectProblem;
};

// Before a surface goes: the context must not be current on it. Without a surface the
// context stays usable (Mesa has surfaceless contexts), for the renderer's teardown too.
void makeNothingCurrent(const SaverRun& run);

// Whether the connection has failed: the compositor went away or ended it with an error.
bool compositorGone(wl_display* display);

// Waits for the compositor's events, the stop request, the descriptors in others (their revents
// filled in; may be null when count is 0) or the timeout (milliseconds, -1 for none), and
// dispatches what came; false once the connection is lost.
bool waitAndDispatch(wl_display* display, int timeoutMilliseconds, pollfd* others = nullptr,
                     int count = 0);

// In buffer pixels, what the frames of one moment may come to draw: the surface of every
// output named outputName (every output when null), each at the larger of its mode and its
// logical size times its buffer scale; for a window or a fullscreen toplevel the largest
// output, which it may come to fill.
long long drawnPixels(const SaverRun& run, const char* outputName);

// The one place where OpenGL starts: the EGL context on the compositor's display, current
// without a surface until the first output's frame, and the renderer set up in it, with
// llvmpipe's threads chosen for frames of that many pixels.
bool startGl(SaverRun& run, long long pixels);

// After the outputs changed: when the frames may now have more pixels than llvmpipe's threads
// were chosen for, starts GL again on a new display with more threads, since llvmpipe reads
// their count only when a display is made. The scene starts afresh and the user's pictures
// load again; the surfaces keep their roles. False when the new start failed.
bool followGlSize(SaverRun& run, const char* outputName);

// Hands the scene the user's pictures that are ready, and advances it to the next frame.
const MirrorConfig* advanceScene(SaverRun& run);

// One output's frame, of the moment the scene was last advanced to: drawn at the output's own
// size and scale, then drawOver (when not null) on top, with the request for the compositor's
// next frame callback going out with it.
struct FrameOver {
    void (*draw)(void* data, int bufferWidth, int bufferHeight) = nullptr;
    void* data = nullptr;
};
bool drawOutputFrame(SaverRun& run, OutputSurface& surface, int scale, const MirrorConfig* config,
                     bool useMirrors, bool showFps, FrameOver over = FrameOver());

// The folder and the change of the user's pictures, before the session opens. Nothing here
// follows xscreensaver's settings: only -images names a folder.
void choosePictures(SaverRun& run, const PictureOptions& options);

// The user's pictures start loading once the carried ones are on screen, so that the decoding
// never competes with the first frame.
void startPicturesAfterFirstFrame(SaverRun& run);

// Releases everything the run holds, each only when it is there: the picture worker, the
// renderer while its context is current, then the surfaces, the context and the connection.
void finishRun(SaverRun& run);

double toSeconds(std::int64_t microseconds);

int millisecondsUntil(std::int64_t microseconds);
