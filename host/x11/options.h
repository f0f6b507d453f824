#pragma once

#include "host/linux/frame_options.h"
#include "host/linux/option_text.h"
#include "host/linux/picture_options.h"

// The saver's command line, in xscreensaver's conventions for its hacks: options start with
// one dash or two, and the window to draw in may also come from XSCREENSAVER_WINDOW.
enum class DrawTarget {
    OwnWindow,   // a window of its own, as when run by hand
    Fullscreen,  // a window of its own, borderless, over the primary screen
    RootWindow,
    GivenWindow,  // a window someone else made, named by its id
};

struct SaverOptions {
    DrawTarget target = DrawTarget::OwnWindow;
    unsigned long windowId = 0;  // for GivenWindow
    FrameOptions frame;
    PictureOptions pictures;
};

enum class OptionsVerdict {
    Run,
    Help,
    BadOption,       // an unknown option, or one without its value or with a bad one
    BadEnvironment,  // XSCREENSAVER_WINDOW holds no window id
};

struct OptionsResult {
    OptionsVerdict verdict = OptionsVerdict::Run;
    const char* problem = "";  // what is wrong, for the message
    const char* culprit = "";  // the argument or value it is wrong about
};

// argv as main receives it; windowVariable is XSCREENSAVER_WINDOW's value, or null when unset.
OptionsResult parseOptions(int argc, const char* const* argv, const char* windowVariable,
                           SaverOptions* options);

// A window id as xscreensaver writes one: decimal, or hexadecimal after 0x. Zero is no window.
bool parseWindowId(const char* text, unsigned long* id);

// The usage message: the program and its version, then one option a line.
const char* usageText();
