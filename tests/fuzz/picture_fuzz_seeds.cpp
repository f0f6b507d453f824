// Writes the picture fuzzer's seeds into the folder given: a few small pictures of every kind
// the saver decodes.
#include <string>

#include "tests/pictures/picture_fixtures.h"

// Exits 2 unless given exactly one argument, 1 if any seed came out empty or could not be written,
// and 0 otherwise. A failure is remembered rather than ending the run.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const FixtureRgb quadrants[4] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 0}};
    bool written = true;
    // One wide and one tall size; each gives three files named after it, such as 24x16.jpg,
    // 24x16-turned.jpg and 24x16.png.
    const int sizes[][2] = {{24, 16}, {9, 40}};
    for (const auto& size : sizes) {
        const auto pixels = quadrantPixels(size[0], size[1], quadrants);
        const std::string stem =
            folder + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
        // The earlier result comes last in the chain, so a failure at one size does not skip the
        // next. Within a size, the first failed write skips the files after it.
        written = writeFixtureFile(stem + ".jpg", encodeFixtureJpeg(pixels, size[0], size[1])) &&
                  writeFixtureFile(stem + "-turned.jpg",
                                   encodeFixtureJpeg(pixels, size[0], size[1], 6, true)) &&
                  writeFixtureFile(stem + ".png", encodeFixturePng(pixels, size[0], size[1])) &&
                  written;
    }
    // The claim is 400 million pixels, so this seed starts the fuzzer at the decode's size limit.
    written =
        writeFixtureFile(folder + "/claims-huge.png", pngClaimingSize(20000, 20000)) && written;
    const auto pixels = quadrantPixels(24, 16, quadrants);
    // An encoder that returns no bytes counts as a failure, and no file is written for it.
    const auto file = [&](const char* name, const std::vector<unsigned char>& bytes) {
        written = !bytes.empty() && writeFixtureFile(folder + "/" + name, bytes) && written;
    };
    file("cmyk.jpg", encodeFixtureInkJpeg(pixels, 24, 16, FixtureInks::CmykAdobe));
    file("ycck.jpg", encodeFixtureInkJpeg(pixels, 24, 16, FixtureInks::YcckAdobe));
    file("deep.png", encodeFixturePng16(pixels, 24, 16, ""));
    file("lossy.webp", encodeFixtureWebp(pixels, 24, 16, FixtureWebp::Lossy));
    file("alpha.webp", encodeFixtureWebp(pixels, 24, 16, FixtureWebp::LosslessHalfTransparent));
    file("animated.webp", encodeFixtureWebp(pixels, 24, 16, FixtureWebp::Animated));
    file("plain.heic", encodeFixtureHeif(pixels, 24, 16, false));
    file("turned.heic", encodeFixtureHeif(pixels, 24, 16, false, 6, 6));
    file("exif.avif", encodeFixtureHeif(pixels, 24, 16, true, 1, 8));
    file("mirrored.avif", encodeFixtureHeif(pixels, 24, 16, true, 2, 0));
    return written ? 0 : 1;
}
