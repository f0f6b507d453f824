/*
 * Records which picture source the command line asks for, then resolves it to a folder name, empty
 * when there is none to use. The options -no-images, -desktop and -images each undo the other two,
 * so the last one given wins, while -image-change leaves the source alone.
 */
#include "host/linux/picture_options.h"

#include "host/linux/option_text.h"
#include "pictures/xscreensaver_preferences.h"

namespace {

// A week: longer than any saver runs between two wakes of its screen.
constexpr long kLongestChangeMinutes = 7L * 24L * 60L;

}  // namespace

OptionTaken takePictureOption(int argc, const char* const* argv, int* index,
                              PictureOptions* options) {
    const char* argument = argv[*index];
    if (isOption(argument, "no-images")) {
        options->carriedOnly = true;
        options->folder.clear();
        options->desktop = false;
        return OptionTaken::Taken;
    }
    if (isOption(argument, "desktop")) {
        options->desktop = true;
        options->desktopOption = argument;
        options->carriedOnly = false;
        options->folder.clear();
        return OptionTaken::Taken;
    }
    const bool images = isOption(argument, "images");
    if (!images && !isOption(argument, "image-change")) return OptionTaken::NotOurs;
    // Tested before *index moves, so a missing value leaves it on the option.
    if (*index + 1 >= argc) return OptionTaken::MissingValue;
    ++*index;
    const char* value = argv[*index];
    if (images) {
        // Refused before any field changes, so an earlier choice of source survives.
        if (value[0] == '\0') return OptionTaken::UnfitValue;
        options->folder = value;
        options->carriedOnly = false;
        options->desktop = false;
        return OptionTaken::Taken;
    }
    // The bound works out at 10080 minutes.
    if (!parseBoundedDecimal(value, kLongestChangeMinutes, &options->changeMinutes)) {
        return OptionTaken::UnfitValue;
    }
    return OptionTaken::Taken;
}

std::string pictureFolderToUse(const PictureOptions& options, const std::string& home,
                               bool followXscreensaverSettings) {
    // After -desktop both this test and the next fail, so followXscreensaverSettings alone decides
    // whether the settings are consulted.
    if (options.carriedOnly) return "";
    if (!options.folder.empty()) return options.folder;
    if (!followXscreensaverSettings) return "";
    return xscreensaverImageFolderOf(home);
}
