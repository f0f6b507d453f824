#pragma once

#include <string>

#include "host/linux/option_text.h"

// The Linux savers' picture options: -images DIR, -desktop, -no-images and -image-change
// MINUTES. Of -images, -desktop and -no-images the last one given counts.
struct PictureOptions {
    std::string folder;    // from -images; empty when not given
    bool desktop = false;  // -desktop: the cards cut from a picture of the screen
    // -desktop as the user wrote it, one dash or two, for the messages about it.
    const char* desktopOption = "-desktop";
    bool carriedOnly = false;  // -no-images: the carried pictures, whatever else says
    long changeMinutes = 10;   // a new choice of pictures this often; 0 never
};

// Takes argv[*index] (and its value) when it is a picture option.
OptionTaken takePictureOption(int argc, const char* const* argv, int* index,
                              PictureOptions* options);

// The folder to load pictures from, or empty for the carried pictures: -no-images wins, then
// -images, then (for a saver that follows xscreensaver's settings) the folder that home's
// .xscreensaver names.
std::string pictureFolderToUse(const PictureOptions& options, const std::string& home,
                               bool followXscreensaverSettings);
