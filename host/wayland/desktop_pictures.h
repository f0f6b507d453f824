#pragma once

#include "host/wayland/wayland_session.h"
#include "pictures/picture_loader.h"

// For --desktop: copies every output that the saver will cover (all, or the one outputName
// names) into settings.screens, before any of its surfaces is mapped. Where there is nothing
// to copy with, or no output could be copied, one line says why and settings stay as they
// are: the carried pictures. The overlay then covers the desktop, so no later copy can be
// taken without the saver in it, and the first stays.
// desktopOption is -desktop as the user wrote it, for the lines.
void prepareDesktopPictures(WaylandSession& session, const char* outputName,
                            const char* desktopOption, PictureLoaderSettings* settings);
