/*
 * Shuffles indexes into the file list, then reads and decodes one file after another into the next
 * free cell, and repeats the filled cells over the rest. The byte buffer is shared by all files;
 * stop is looked at before each file and again at the end.
 */
#include "pictures/picture_choice.h"

#include <algorithm>
#include <numeric>

#include "pictures/decoded_picture.h"
#include "pictures/picture_atlas.h"
#include "pictures/picture_files.h"

namespace {

// The reset drops the pointer too, so the caller cannot free the pixels a second time.
void emptyImage(TextureImage* image) {
    delete[] image->pixels;
    *image = TextureImage();
}

}  // namespace

bool makePictureAtlas(const std::vector<std::string>& files, const std::vector<unsigned char>& mask,
                      int scale, std::mt19937* random, const std::atomic<bool>& stop,
                      PictureReport* report, TextureImage* image) {
    if (files.empty() || !startPictureAtlas(mask, scale, image)) return false;
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), *random);

    const DecodeLimits limits = pictureCellLimits(scale);
    int filled = 0;
    std::vector<unsigned char> bytes;
    for (std::size_t next = 0; next < order.size() && filled < kPictureCellCount; ++next) {
        if (stop.load()) break;
        const std::string& path = files[order[next]];
        std::string problem;
        DecodedPicture picture;
        if (!readPictureFile(path, kLargestPictureFile, &bytes, &problem) ||
            !decodePicture(bytes.data(), bytes.size(), limits, &picture, &problem)) {
            reportSkipped(report, path, problem);
            continue;
        }
        fillPictureCell(picture, filled, image);
        ++filled;
    }
    if (filled == 0 || stop.load()) {
        emptyImage(image);
        return false;
    }
    // With filled at 5, cells 5 to 9 copy 0 to 4, and cell 10 starts again at 0. The source is
    // always below filled, so it holds a decoded picture.
    for (int kind = filled; kind < kPictureCellCount; ++kind) {
        copyPictureCell(kind % filled, kind, image);
    }
    image->distinctCells = filled;
    return true;
}
