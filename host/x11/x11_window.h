#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "host/x11/options.h"

// The window the saver draws in: one it made itself, the root window, or one named by id.
struct SaverWindow {
    Display* display = nullptr;
    Window window = 0;
    bool ownWindow = false;
    int width = 0;
    int height = 0;
    Colormap colormap = 0;       // own window only
    Atom deleteWindowAtom = 0;   // own window only: the window manager's close
    bool mapped = true;          // false after UnmapNotify, until MapNotify
    bool fullyObscured = false;  // VisibilityNotify's latest word
};

// Whether a frame drawn now could show anywhere: not while the window is unmapped or wholly
// covered by other windows.
bool windowCanBeSeen(const SaverWindow& window);

// What the waiting events ask of the frame loop.
struct WindowEvents {
    bool closeRequested = false;  // Escape, q or the window manager's close, own window only
    bool gone = false;            // the window was destroyed from outside
    bool resized = false;         // width and height hold the new size
};

// Routes X errors into a record instead of Xlib's default, which ends the process: a window
// that someone else destroys turns up as errors from whatever touched it last.
void installXErrorTrap();

// Makes or looks up the window the options name and selects the events the loop needs. An own
// window is made with visual and mapped. On failure problem says why.
bool openSaverWindow(Display* display, const SaverOptions& options, const XVisualInfo* visual,
                     SaverWindow* out, const char** problem);

// The most pixels the window that the options name may come to have: its screen's, since a
// window it is drawn in may be resized up to that after the start (and a given window larger
// still, when it already is). The rendering threads are chosen for it once, before GL starts.
// Call it under the error trap.
long long largestDrawablePixels(Display* display, const SaverOptions& options);

// Takes every waiting event; returns at once when none is waiting.
void takeWindowEvents(SaverWindow& window, WindowEvents* events);

// Waits up to the time given for an X event, or until stopDescriptor (when not negative) is
// readable, whichever comes first; returns at once when events are already queued.
void waitForEvents(Display* display, int stopDescriptor, std::int64_t microseconds);

// Asks the server whether the window exists, under the error trap.
bool windowExists(Display* display, Window window);

// After an X error, asks the server whether the window still exists.
bool windowLost(SaverWindow& window);

// Destroys what this program made (an own window and its colormap), unless it has gone.
void closeSaverWindow(SaverWindow& window, bool gone);
