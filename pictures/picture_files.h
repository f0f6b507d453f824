#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "pictures/picture_report.h"

// The picture files (by name: .jpg, .jpeg, .jpe, .png, .webp, .heic, .heif, .hif and .avif in
// any case; what they hold is the decoder's to judge) under folder, found
// recursively and sorted: hidden files and folders left out, symbolic links followed but no
// folder entered twice (so a link to an ancestor ends), at most limit files. A folder that
// cannot be read, and an entry with a picture's name that is no regular file, is reported and
// skipped. Ends early, with what it has, once stop is set.
std::vector<std::string> listPictureFiles(const std::string& folder, std::size_t limit,
                                          const std::atomic<bool>& stop, PictureReport* report);

// Whether folder is a folder that can be listed; false with the reason (its error, or "not a
// folder" for a file, a FIFO or a device) otherwise. Never opens anything but a folder.
bool canListFolder(const std::string& folder, std::string* problem);

// The whole of a regular file of at most maxBytes; false with the reason otherwise. Never opens
// anything but a regular file for reading, and never waits on one.
bool readPictureFile(const std::string& path, std::size_t maxBytes,
                     std::vector<unsigned char>* bytes, std::string* problem);
