#pragma once

#include "host/linux/option_text.h"

// How the Linux savers draw, whichever display server they draw on: -mirrors, -no-mirrors, -fps
// and -delay USECS mean the same in both.
struct FrameOptions {
    bool useMirrors = true;
    bool showFps = false;
    // Between the times two frames are due, as xscreensaver's own hacks take it; 0 draws the
    // next frame as soon as the display server takes one.
    long delayMicroseconds = 20000;
};

// Takes argv[*index] (and its value) when it is one of these options; for a missing or unfit
// value, problem says what is wrong.
OptionTaken takeFrameOption(int argc, const char* const* argv, int* index, FrameOptions* options,
                            const char** problem);

struct PictureOptions;

// Takes argv[*index] when it is an option that both Linux savers take (the frame options above
// and the picture options); for a missing or unfit value, problem says what is wrong and
// culprit names the argument it is wrong about.
OptionTaken takeSharedOption(int argc, const char* const* argv, int* index, FrameOptions* frame,
                             PictureOptions* pictures, const char** problem, const char** culprit);
