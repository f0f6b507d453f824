#pragma once

#include <cstdio>
#include <string>

// What xscreensaver's own settings file asks of the hacks that show pictures.

// The folder that the text of a ~/.xscreensaver names for pictures, resolved against home as
// xscreensaver resolves it ("~" and "~/…" and relative paths from home), when the text also
// says "chooseRandomImages: True"; empty otherwise.
std::string xscreensaverImageFolder(const std::string& text, const std::string& home);

// The same, from the file home/.xscreensaver; empty when there is none. The file is read as the
// picture files are: never waited on, and only when it is a regular file of a settings file's
// size; anything else (a FIFO, a device, a folder) is as no file, said in one line to messages,
// each line starting with program.
std::string xscreensaverImageFolderOf(const std::string& home, std::FILE* messages = stderr,
                                      const char* program = "vorlane");

// Whether a folder setting is the address of a feed (xscreensaver takes an RSS or Atom feed's
// URL as its imageDirectory): a scheme of letters, digits, "+", "-" or "." and "://".
bool isFeedAddress(const std::string& folder);

// Whether the text of a ~/.xscreensaver lets hacks show pictures of the desktop: everything but
// "grabDesktopImages: False" (xscreensaver's own default is True) does.
bool xscreensaverAllowsDesktopPictures(const std::string& text);

// The same, from the file home/.xscreensaver (read as above); true when there is none.
bool xscreensaverAllowsDesktopPicturesOf(const std::string& home, std::FILE* messages = stderr,
                                         const char* program = "vorlane");
