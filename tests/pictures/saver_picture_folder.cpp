/*
 * Makes a temporary folder on disk that mixes good pictures with damaged, misnamed and special
 * entries, for end-to-end tests of the savers. Pixels of one plain colour are encoded in memory by
 * the picture fixtures, then written file by file in a single chain of conditions. The caller gets
 * the folder's path and has to remove it, or gets an empty string after a failed step.
 */
#include "tests/pictures/saver_picture_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

// A file name may hold a newline and an escape byte; printed raw, this one would start a second
// line with "vorlane: " and turn the text after it red. namesTheSkippedFiles looks for both bytes
// in escaped form.
const char kSaverFolderForgedName[] = "forged.jpg: fine\nvorlane: \033[31mred.jpg";

const FixtureRgb kSaverFolderColour[kSaverFolderColours] = {
    {0, 255, 0},    // a JPEG
    {255, 0, 255},  // a PNG
    {0, 255, 255},  // a JPEG turned by its Exif orientation
    {255, 255, 0},  // a small PNG in the subfolder
};

namespace {

// quadrantPixels takes four colours; equal ones give a picture that keeps its look however an
// orientation tag turns it.
std::vector<unsigned char> plainPixels(int width, int height, const FixtureRgb& colour) {
    const FixtureRgb all[4] = {colour, colour, colour, colour};
    return quadrantPixels(width, height, all);
}

}  // namespace

std::string makeSaverPictureFolder() {
    const std::string root = makeFixtureFolder();
    if (root.empty()) return root;
    // Kept in a variable because it is written twice: whole as green.jpg, and its first third as
    // cut-short.jpg.
    const std::vector<unsigned char> green =
        encodeFixtureJpeg(plainPixels(640, 480, kSaverFolderColour[0]), 640, 480);
    // Also written whole and halved. The chain checks that it is not empty before writing
    // phone.heic, so a failed encoding fails the folder.
    const std::vector<unsigned char> heic =
        encodeFixtureHeif(plainPixels(240, 160, kSaverFolderColour[1]), 240, 160, false);
    const std::string words = "not a picture at all\n";
    const std::vector<unsigned char> text(words.begin(), words.end());
    // The first false step skips the rest, and order matters: sub must exist before yellow.png and
    // the loop link go into it.
    const bool made =
        mkdir((root + "/sub").c_str(), 0755) == 0 && mkdir((root + "/empty").c_str(), 0755) == 0 &&
        writeFixtureFile(root + "/green.jpg", green) &&
        writeFixtureFile(
            root + "/magenta.png",
            encodeFixturePng(plainPixels(300, 500, kSaverFolderColour[1]), 300, 500)) &&
        writeFixtureFile(
            root + "/cyan.jpg",
            encodeFixtureJpeg(plainPixels(400, 300, kSaverFolderColour[2]), 400, 300, 6)) &&
        writeFixtureFile(root + "/sub/yellow.png",
                         encodeFixturePng(plainPixels(60, 40, kSaverFolderColour[3]), 60, 40)) &&
        writeFixtureFile(root + "/words.jpg", text) &&
        writeFixtureFile(
            root + "/cut-short.jpg",
            std::vector<unsigned char>(green.data(), green.data() + green.size() / 3)) &&
        writeFixtureFile(root + "/huge.png", pngClaimingSize(20000, 20000)) &&
        writeFixtureFile(root + "/.hidden.jpg", text) &&
        mkfifo((root + "/pipe.jpg").c_str(), 0644) == 0 &&
        symlink("..", (root + "/sub/loop").c_str()) == 0 &&
        writeFixtureFile(
            root + "/deep.png",
            encodeFixturePng16(plainPixels(200, 300, kSaverFolderColour[1]), 200, 300, "")) &&
        writeFixtureFile(root + "/inks.jpg",
                         encodeFixtureInkJpeg(plainPixels(300, 200, kSaverFolderColour[2]), 300,
                                              200, FixtureInks::YcckAdobe)) &&
        writeFixtureFile(root + "/" + kSaverFolderForgedName, text) && !heic.empty() &&
        writeFixtureFile(root + "/phone.heic", heic) &&
        writeFixtureFile(root + "/broken.heic",
                         std::vector<unsigned char>(
                             heic.begin(), heic.begin() + static_cast<long>(heic.size() / 2))) &&
        writeFixtureFile(root + "/sky.avif",
                         encodeFixtureHeif(plainPixels(160, 240, kSaverFolderColour[3]), 160, 240,
                                           true, 6, 6)) &&
        writeFixtureFile(root + "/sunset.webp",
                         encodeFixtureWebp(plainPixels(320, 240, kSaverFolderColour[0]), 320, 240,
                                           FixtureWebp::Lossy)) &&
        symlink("/proc", (root + "/proc").c_str()) == 0;
    if (made) return root;
    removeFixtureFolder(root);
    return "";
}
