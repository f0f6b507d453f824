#pragma once

#include <X11/Xlib.h>

#include <string>

#include "host/x11/options.h"
#include "pictures/picture_loader.h"

// The desktop mode on X11. Run by hand, the saver takes the root window's contents before its
// own window is mapped; under xscreensaver, whose window already covers the desktop, the
// daemon's image helper gives the desktop as it was before blanking, afresh at each change.

// Sets up settings for -desktop: says in one line and leaves settings alone when the user's
// ~/.xscreensaver (in home) forbids pictures of the desktop or no picture can be had; otherwise
// fills in settings.screens (by hand) or settings.takeScreens (under the daemon). Call before
// the saver's window is mapped.
void prepareDesktopPictures(Display* display, const SaverOptions& options, const std::string& home,
                            PictureLoaderSettings* settings);

// The root window's contents as an upright RGB picture; false with problem saying why when
// they cannot be read or the screen is larger than the saver takes.
bool captureRootWindow(Display* display, DecodedPicture* out, std::string* problem);
