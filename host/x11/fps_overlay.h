#pragma once

#include <X11/Xlib.h>

#include "renderer/gl.h"

// The on-screen frame rate and load, as xscreensaver's hacks show them with -fps: drawn with
// an X bitmap font after the renderer's frame, leaving every piece of its GL state as it was.
struct FpsOverlay {
    Display* display = nullptr;
    XFontStruct* font = nullptr;
    GLuint listBase = 0;
    bool fontTried = false;
    int frames = 0;
    double sampleStart = -1.0;  // seconds on the monotonic clock
    double busySeconds = 0.0;   // spent drawing and swapping, that is all but the sleep
    char text[64] = "";
};

// Counts one frame that took from frameStart to frameEnd (seconds on the monotonic clock).
// Once a second has gone by, the line shows the rate and the share of time that was busy.
void countFpsFrame(FpsOverlay& overlay, double frameStart, double frameEnd);

// Draws the line in the lower left corner of a width × height drawing area.
void drawFpsOverlay(FpsOverlay& overlay, int width, int height);

// Frees the font and its lists; the context must still be current.
void releaseFpsOverlay(FpsOverlay& overlay);

double monotonicSeconds();
