// Arbitrary bytes as a file from the user's picture folder, through the decode (JPEG or PNG, by
// its first bytes) and into an atlas cell: whatever the file holds, the decode ends, refuses
// what it cannot show with a one-line reason, and what it accepts fits the decode's limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/picture_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TextureImage* atlas = [] {
        auto* made = new TextureImage;
        const std::vector<unsigned char> mask(
            static_cast<std::size_t>(kPictureAtlasWidth) * kPictureAtlasHeight, 255);
        startPictureAtlas(mask, 1, made);
        return made;
    }();
    // An exact-size copy, so that a read past the file's end is caught.
    const std::vector<unsigned char> file(data, data + size);
    const DecodeLimits limits = pictureCellLimits(1);
    DecodedPicture picture;
    std::string problem;
    if (!decodePicture(file.data(), file.size(), limits, &picture, &problem)) {
        if (problem.empty() || problem.find('\n') != std::string::npos) __builtin_trap();
        if (!picture.samples.empty()) __builtin_trap();
        return 0;
    }
    const double pixels = static_cast<double>(picture.width) * picture.height;
    if (picture.width <= 0 || picture.height <= 0 ||
        pixels > static_cast<double>(limits.maxPixels) || picture.components != 3 ||
        picture.orientation < 1 || picture.orientation > 8 ||
        picture.samples.size() != static_cast<std::size_t>(pixels) * 3) {
        __builtin_trap();
    }
    fillPictureCell(picture, static_cast<int>(size % kPictureCellCount), atlas);
    return 0;
}
