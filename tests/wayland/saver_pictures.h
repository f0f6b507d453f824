#pragma once
// How the Wayland tests judge a screenshot of an output: a kaleidoscope drawn over all of it,
// centred on it, or the compositor's own empty background.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/mirror_symmetry.h"
#include "tests/wayland/compositor.h"

// How many distinct colours, coarsely quantised: a drawn kaleidoscope has many, an empty
// output one.
inline int coarseColourCount(const Image& image) {
    std::vector<bool> seen(4096, false);
    int count = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        const size_t key = static_cast<size_t>(
            ((image.rgb[i] >> 4) << 8) | ((image.rgb[i + 1] >> 4) << 4) | (image.rgb[i + 2] >> 4));
        if (!seen[key]) {
            seen[key] = true;
            ++count;
        }
    }
    return count;
}

// Share of the pixels, in the disc round the output's centre, that differ clearly from their
// mirror image in the vertical line through that centre: small only for a kaleidoscope whose
// centre is the output's.
inline double mirrorMismatch(const Image& image) {
    return ::mirrorMismatch(image.width, image.height, 48, 0.45,
                            [&](int x, int y, int channel) { return image.at(x, y)[channel]; });
}

// Share of the pixels of exactly the colour (r, g, b).
inline double shareOfColour(const Image& image, const unsigned char* colour) {
    size_t same = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        if (std::equal(colour, colour + 3, &image.rgb[i])) ++same;
    }
    const size_t pixels = image.rgb.size() / 3;
    return pixels > 0 ? static_cast<double>(same) / static_cast<double>(pixels) : 1.0;
}

// Share of the 2 × 2 blocks, aligned to even pixels, whose four pixels are not all the same: a
// picture drawn at half the resolution and scaled up has none.
inline double shareOfDetailedBlocks(const Image& image) {
    size_t detailed = 0;
    size_t blocks = 0;
    for (int y = 0; y + 1 < image.height; y += 2) {
        for (int x = 0; x + 1 < image.width; x += 2) {
            ++blocks;
            const unsigned char* first = image.at(x, y);
            for (const unsigned char* other :
                 {image.at(x + 1, y), image.at(x, y + 1), image.at(x + 1, y + 1)}) {
                if (!std::equal(first, first + 3, other)) {
                    ++detailed;
                    break;
                }
            }
        }
    }
    return blocks > 0 ? static_cast<double>(detailed) / static_cast<double>(blocks) : 0.0;
}

// Share of the pixels of the size × size square centred on (x, y) that differ clearly from their
// mirror image in the vertical line through the picture's centre: what the mirror check sees
// of anything drawn over the kaleidoscope there, such as a pointer.
inline double squareMirrorMismatch(const Image& image, int x, int y, int size) {
    int compared = 0;
    int mismatched = 0;
    for (int row = y - size / 2; row < y + size / 2; ++row) {
        for (int column = x - size / 2; column < x + size / 2; ++column) {
            if (row < 0 || row >= image.height || column < 0 || column >= image.width) continue;
            const unsigned char* pixel = image.at(column, row);
            const unsigned char* mirror = image.at(image.width - 1 - column, row);
            ++compared;
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(pixel[channel] - mirror[channel]) > 48) {
                    ++mismatched;
                    break;
                }
            }
        }
    }
    return compared > 0 ? static_cast<double>(mismatched) / compared : 1.0;
}
