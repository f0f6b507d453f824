#pragma once

#include <X11/Xlib.h>

#include "host/linux/frame_rate.h"
#include "renderer/gl.h"

// The on-screen frame rate and load, as xscreensaver's hacks show them with -fps: drawn with
// an X bitmap font after the renderer's frame, leaving every piece of its GL state as it was.
struct FpsOverlay {
    Display* display = nullptr;
    XFontStruct* font = nullptr;
    GLuint listBase = 0;
    bool fontTried = false;
    FrameRateCounter counter;
    char text[64] = "";
};

// Counts one frame drawn from frameStart and swapped at swapTime (seconds on the monotonic
// clock). Once a second has gone by, the line shows the rate at which frames were swapped and
// the share of the time spent drawing and swapping, that is all but the wait between frames.
void countFpsFrame(FpsOverlay& overlay, double frameStart, double swapTime);

// Draws the line in the lower left corner of a width × height drawing area.
void drawFpsOverlay(FpsOverlay& overlay, int width, int height);

// Frees the font and its lists; the context must still be current.
void releaseFpsOverlay(FpsOverlay& overlay);
