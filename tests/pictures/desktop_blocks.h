#pragma once
// The desktop that the desktop mode's tests put under the saver: solid blocks, each of a colour
// of its own, so that a card cut from the desktop shows which parts of it reached the cells.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "tests/pictures/picture_fixtures.h"

// Saturated, each at least 127 from every other in one channel at least, and none of
// them black, white or the carried boxes' and the background's colours over a sizeable area.
constexpr int kDesktopBlockColours = 16;
extern const FixtureRgb kDesktopBlockColour[kDesktopBlockColours];

// A desktop of width × height split into columns × rows equal blocks, left to right and top to
// bottom, block i in kDesktopBlockColour[first + i].
struct DesktopBlocks {
    int width = 0;
    int height = 0;
    int columns = 4;
    int rows = 4;
    int first = 0;
};

// The colour index of the block under pixel (x, y).
int desktopBlockAt(const DesktopBlocks& blocks, int x, int y);

// The desktop's pixels, RGB, rows top first.
std::vector<unsigned char> desktopBlockPixels(const DesktopBlocks& blocks);

// How many pixels are near each block colour (within 12 in every channel); channel(i, c) is
// channel c (0 red, 1 green, 2 blue) of pixel i.
template <typename Channel>
std::vector<int> desktopColourCounts(std::size_t pixels, Channel channel) {
    std::vector<int> counts(kDesktopBlockColours, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int rgb[3] = {channel(i, 0), channel(i, 1), channel(i, 2)};
        for (int k = 0; k < kDesktopBlockColours; ++k) {
            const FixtureRgb& colour = kDesktopBlockColour[k];
            if (std::abs(rgb[0] - colour.r) <= 12 && std::abs(rgb[1] - colour.g) <= 12 &&
                std::abs(rgb[2] - colour.b) <= 12) {
                ++counts[static_cast<std::size_t>(k)];
                break;
            }
        }
    }
    return counts;
}

// The block colours among counts that cover more than minimumPixels.
std::vector<int> desktopColoursShown(const std::vector<int>& counts, int minimumPixels);
