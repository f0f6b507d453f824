// Writes the picture fuzzer's seeds into the folder given: a few small JPEGs and PNGs.
#include <string>

#include "tests/pictures/picture_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const FixtureRgb quadrants[4] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 0}};
    bool written = true;
    const int sizes[][2] = {{24, 16}, {9, 40}};
    for (const auto& size : sizes) {
        const auto pixels = quadrantPixels(size[0], size[1], quadrants);
        const std::string stem =
            folder + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
        written = writeFixtureFile(stem + ".jpg", encodeFixtureJpeg(pixels, size[0], size[1])) &&
                  writeFixtureFile(stem + "-turned.jpg",
                                   encodeFixtureJpeg(pixels, size[0], size[1], 6, true)) &&
                  writeFixtureFile(stem + ".png", encodeFixturePng(pixels, size[0], size[1])) &&
                  written;
    }
    written =
        writeFixtureFile(folder + "/claims-huge.png", pngClaimingSize(20000, 20000)) && written;
    return written ? 0 : 1;
}
