#pragma once

#include <wayland-client.h>

#include "host/wayland/output_surface.h"

struct ext_session_lock_v1;

// A lock surface on output, following the compositor's fractional scale where it has one. The
// compositor configures it at once, with the output's size; it is not committed before that
// configure is acknowledged, and never without a buffer.
bool openLockSurface(wl_compositor* compositor, ext_session_lock_v1* lock, wl_output* output,
                     const ScaleGlobals& scaling, OutputSurface* out);

// Whether the lock surface may take a frame now: a configure waits for one (frame callback or
// not), else the compositor's frame callback has come.
bool lockSurfaceReady(const OutputSurface& surface);

// Just before drawing its frame: acknowledges the newest configure and takes its size, so that
// the buffer committed with the frame is of the size acknowledged.
void takeLockConfigure(OutputSurface& surface);
