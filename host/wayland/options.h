#pragma once

#include "host/linux/frame_options.h"
#include "host/linux/picture_options.h"

// The Wayland saver's command line. Options start with one dash or two, as the X11 saver's do,
// and those the two savers share mean the same in both.
enum class WaylandMode {
    Saver,      // over every output, ended by input
    Wallpaper,  // under every window, until it is stopped
    Window,     // an ordinary window, for trying it
    Lock,       // the session's lock screen, until the user's password
};

struct WaylandOptions {
    WaylandMode mode = WaylandMode::Saver;
    const char* outputName = nullptr;  // the one output to cover; null covers every output
    // -wallpaper and -output as the user wrote them, one dash or two, for the messages.
    const char* wallpaperOption = "-wallpaper";
    const char* outputOption = "-output";
    // How far the pointer may move from where it first entered, in pixels on either axis,
    // before the saver ends: the Windows saver's "Mouse Threshold" default.
    long thresholdPixels = 50;
    // With --lock: return once the compositor has locked, leaving the lock to a process of its
    // own (for an idle daemon that must not go on before the screen is locked).
    bool daemonize = false;
    // With --lock: for this long after the lock, a key or pointer move unlocks without the
    // password.
    long graceSeconds = 0;
    // -delay is the shortest time from one frame to the next: the compositor's frame
    // callbacks set the beat.
    FrameOptions frame;
    PictureOptions pictures;
};

enum class WaylandOptionsVerdict {
    Run,
    Help,
    BadOption,  // an unknown option, or one without its value or with a bad one
};

struct WaylandOptionsResult {
    WaylandOptionsVerdict verdict = WaylandOptionsVerdict::Run;
    const char* problem = "";  // what is wrong, for the message
    const char* culprit = "";  // the argument or value it is wrong about
};

// argv as main receives it.
WaylandOptionsResult parseWaylandOptions(int argc, const char* const* argv,
                                         WaylandOptions* options);

// The usage message: the program and its version, then one option a line.
const char* waylandUsageText();
