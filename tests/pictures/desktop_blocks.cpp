/*
 * Paints a desktop of solid blocks and tells which of their colours are shown in a result. The
 * index into the colour table ties the two together: painting goes from pixel to block index to
 * colour, and the check hands back the same indices.
 */
#include "tests/pictures/desktop_blocks.h"

const FixtureRgb kDesktopBlockColour[kDesktopBlockColours] = {
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},   {255, 0, 255}, {0, 255, 255},
    {128, 0, 255}, {255, 128, 0}, {0, 128, 255}, {255, 0, 128},   {128, 255, 0}, {0, 255, 128},
    {128, 0, 0},   {0, 128, 0},   {0, 0, 128},   {128, 128, 255},
};

// With 1920 pixels and 4 columns, x = 479 gives 1916 / 1920 = 0 and x = 480 gives 1. The index
// must stay below kDesktopBlockColours.
int desktopBlockAt(const DesktopBlocks& blocks, int x, int y) {
    const int column = static_cast<int>(static_cast<long>(x) * blocks.columns / blocks.width);
    const int row = static_cast<int>(static_cast<long>(y) * blocks.rows / blocks.height);
    return blocks.first + row * blocks.columns + column;
}

std::vector<unsigned char> desktopBlockPixels(const DesktopBlocks& blocks) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(blocks.width) *
                                      static_cast<std::size_t>(blocks.height) * 3u);
    std::size_t at = 0;
    for (int y = 0; y < blocks.height; ++y) {
        for (int x = 0; x < blocks.width; ++x) {
            const FixtureRgb& colour = kDesktopBlockColour[desktopBlockAt(blocks, x, y)];
            pixels[at++] = colour.r;
            pixels[at++] = colour.g;
            pixels[at++] = colour.b;
        }
    }
    return pixels;
}

std::vector<int> desktopColoursShown(const std::vector<int>& counts, int minimumPixels) {
    std::vector<int> shown;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // Strictly more: a count equal to the minimum is left out.
        if (counts[k] > minimumPixels) shown.push_back(static_cast<int>(k));
    }
    return shown;
}
