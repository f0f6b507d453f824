#pragma once

#include "host/linux/frame_rate.h"

// The on-screen frame rate and load, as xscreensaver's hacks show them with -fps: drawn after
// the renderer's frame in a bitmap font of the program's own, with OpenGL alone, so that every
// window system the saver runs on shows the same line, and every piece of the renderer's GL
// state is left as it was.
struct FpsOverlay {
    FrameRateCounter counter;
    char text[64] = "";
};

// Counts one frame drawn from frameStart and swapped at swapTime (seconds on the monotonic
// clock). Once a second has gone by, the line shows the rate at which frames were swapped and
// the share of the time spent drawing and swapping, that is all but the wait between frames.
void countFpsFrame(FpsOverlay& overlay, double frameStart, double swapTime);

// Draws the line in the lower left corner of a width × height drawing area, with a dark shadow
// below and to the right of every glyph.
void drawFpsOverlay(const FpsOverlay& overlay, int width, int height);
