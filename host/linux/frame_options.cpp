/*
 * Tries one argument against the picture options first and the frame options second, and turns a
 * refused value into a problem text and the argument to quote with it. Both takers move *index
 * only onto an option's value, so after Taken it rests on the last argument used, not past it.
 */
#include "host/linux/frame_options.h"

#include "host/linux/picture_options.h"

OptionTaken takeFrameOption(int argc, const char* const* argv, int* index, FrameOptions* options,
                            const char** problem) {
    const char* argument = argv[*index];
    if (isOption(argument, "mirrors")) {
        options->useMirrors = true;
    } else if (isOption(argument, "no-mirrors")) {
        options->useMirrors = false;
    } else if (isOption(argument, "fps")) {
        options->showFps = true;
    } else if (isOption(argument, "delay")) {
        if (*index + 1 >= argc) {
            *problem = "needs microseconds after it";
            return OptionTaken::MissingValue;
        }
        // With -delay at index 3, *index becomes 4 and stays there even when the value is refused;
        // takeSharedOption relies on that to quote the value.
        ++*index;
        if (!parseDelay(argv[*index], &options->delayMicroseconds)) {
            *problem = "not a delay in microseconds";
            return OptionTaken::UnfitValue;
        }
    } else {
        return OptionTaken::NotOurs;
    }
    return OptionTaken::Taken;
}

OptionTaken takeSharedOption(int argc, const char* const* argv, int* index, FrameOptions* frame,
                             PictureOptions* pictures, const char** problem, const char** culprit) {
    // Kept before a taker can move *index, so the option itself can still be quoted.
    const char* argument = argv[*index];
    OptionTaken taken = takePictureOption(argc, argv, index, pictures);
    if (taken == OptionTaken::MissingValue) *problem = "needs a value after it";
    // An empty folder name quoted as the culprit would be no name at all: the option is.
    const bool emptyFolder =
        taken == OptionTaken::UnfitValue && argv[*index][0] == '\0' && isOption(argument, "images");
    if (taken == OptionTaken::UnfitValue) {
        *problem = emptyFolder ? "the folder name is empty" : "not a value it takes";
    }
    if (taken == OptionTaken::NotOurs) taken = takeFrameOption(argc, argv, index, frame, problem);
    *culprit = taken == OptionTaken::MissingValue || emptyFolder ? argument : argv[*index];
    return taken;
}
