#pragma once
// The picture folder that the savers' end-to-end tests hand to the real program, and how they
// judge what it shows and says about it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "tests/pictures/picture_fixtures.h"

// Plain pictures of several sizes, formats and orientations (a 16-bit PNG that declares no
// colour space, a YCCK JPEG, a WebP, a HEIC and a turned AVIF among them), and a picture in a
// subfolder, beside every kind of bad entry: a text file called .jpg, another whose name holds
// a newline and an escape sequence, a JPEG and a HEIC cut short, a PNG claiming 20000 × 20000
// pixels, a FIFO (which even root cannot read without a writer, so it stands for the unreadable
// file), a link back to the top, a link to /proc, an empty folder and a hidden file. Empty when it
// cannot be made; removeFixtureFolder removes it.
std::string makeSaverPictureFolder();

// The name of the bad file that would forge a line of its own.
extern const char kSaverFolderForgedName[];

// The plain colours of the folder's good pictures.
constexpr int kSaverFolderColours = 4;
extern const FixtureRgb kSaverFolderColour[kSaverFolderColours];

// Whether one of the good pictures' colours covers more than minimumPixels of the pixels:
// each fills whole cards, which the carried boxes and the background gradient never show over
// a sizeable area. channel(i, c) is channel c (0 red, 1 green, 2 blue) of pixel i.
template <typename Channel>
bool showsASaverFolderColour(size_t pixels, Channel channel, int minimumPixels = 400) {
    for (const FixtureRgb& colour : kSaverFolderColour) {
        const int wanted[3] = {colour.r, colour.g, colour.b};
        int near = 0;
        for (size_t i = 0; i < pixels; ++i) {
            bool close = true;
            for (int c = 0; c < 3 && close; ++c) close = std::abs(channel(i, c) - wanted[c]) <= 12;
            if (close) ++near;
        }
        if (near > minimumPixels) return true;
    }
    return false;
}

// Whether a saver's standard error names each bad file of the folder, with the reason, on a
// line of its own that starts with the program's name (the forged name escaped), says once
// that it did not enter /proc, and says nothing of the good pictures, of the entries it leaves
// out without a word (the hidden file, the loop) nor that no picture was usable.
inline ::testing::AssertionResult namesTheSkippedFiles(const std::string& errors,
                                                       const std::string& program,
                                                       const std::string& folder) {
    for (const char* name :
         {"/words.jpg: not a JPEG, PNG, WebP, HEIC or AVIF picture",
          "/cut-short.jpg: Premature end of JPEG file",
          "/huge.png: too large (20000 x 20000 pixels)", "/pipe.jpg: not a regular file"}) {
        if (errors.find(program + ": skipping " + folder + name + "\n") == std::string::npos) {
            return ::testing::AssertionFailure() << "no line for " << name << " in:\n" << errors;
        }
    }
    // libheif's own words follow.
    if (errors.find(program + ": skipping " + folder + "/broken.heic: damaged HEIF picture") ==
        std::string::npos) {
        return ::testing::AssertionFailure() << "no line for broken.heic in:\n" << errors;
    }
    const std::string forged = program + ": skipping " + folder +
                               "/forged.jpg: fine\\nvorlane: \\033[31mred.jpg: not a JPEG, PNG, "
                               "WebP, HEIC or AVIF picture\n";
    if (errors.find(forged) == std::string::npos) {
        return ::testing::AssertionFailure() << "no escaped line for the forged name in:\n"
                                             << errors;
    }
    const std::string proc = program + ": not entering " + folder + "/proc: ";
    if (errors.find(proc) == std::string::npos) {
        return ::testing::AssertionFailure() << "no line for /proc in:\n" << errors;
    }
    for (const char* unsaid :
         {"hidden", "loop", "no usable", "green", "magenta", "cyan", "yellow", "deep", "inks",
          "phone", "sky", "sunset", "\nvorlane: \033", "skipped"}) {
        if (errors.find(unsaid) != std::string::npos) {
            return ::testing::AssertionFailure() << "\"" << unsaid << "\" in:\n" << errors;
        }
    }
    return ::testing::AssertionSuccess();
}
