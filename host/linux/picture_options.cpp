#include "host/linux/picture_options.h"

#include "host/linux/option_text.h"
#include "host/linux/xscreensaver_preferences.h"

namespace {

// A week: longer than any saver runs between two wakes of its screen.
constexpr long kLongestChangeMinutes = 7L * 24L * 60L;

}  // namespace

PictureOptionTaken takePictureOption(int argc, const char* const* argv, int* index,
                                     PictureOptions* options) {
    const char* argument = argv[*index];
    if (isOption(argument, "no-images")) {
        options->carriedOnly = true;
        options->folder.clear();
        return PictureOptionTaken::Taken;
    }
    const bool images = isOption(argument, "images");
    if (!images && !isOption(argument, "image-change")) return PictureOptionTaken::NotOurs;
    if (*index + 1 >= argc) return PictureOptionTaken::MissingValue;
    ++*index;
    const char* value = argv[*index];
    if (images) {
        if (value[0] == '\0') return PictureOptionTaken::UnfitValue;
        options->folder = value;
        options->carriedOnly = false;
        return PictureOptionTaken::Taken;
    }
    if (!parseBoundedDecimal(value, kLongestChangeMinutes, &options->changeMinutes)) {
        return PictureOptionTaken::UnfitValue;
    }
    return PictureOptionTaken::Taken;
}

std::string pictureFolderToUse(const PictureOptions& options, const std::string& home,
                               bool followXscreensaverSettings) {
    if (options.carriedOnly) return "";
    if (!options.folder.empty()) return options.folder;
    if (!followXscreensaverSettings) return "";
    return xscreensaverImageFolderOf(home);
}
