#include "pictures/desktop_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pictures/picture_atlas.h"
#include "pictures/sample_buffer.h"

namespace {

constexpr double kCellAspect = static_cast<double>(kPictureCellWidth) / kPictureCellHeight;

long areaOf(const ScreenSize& size) {
    return static_cast<long>(size.width) * static_cast<long>(size.height);
}

int ceilDivide(int a, int b) {
    return (a + b - 1) / b;
}

struct Grid {
    int columns = 1;
    int rows = 1;
    int regionWidth = 0;
    int regionHeight = 0;
    bool fits = false;  // the regions, with the cell's shape, lie within the screen
};

// The region with the cell's shape that holds a grid square of squareWidth × squareHeight.
void sizeRegion(int squareWidth, int squareHeight, Grid* grid) {
    if (static_cast<double>(squareWidth) / squareHeight > kCellAspect) {
        grid->regionWidth = squareWidth;
        grid->regionHeight = static_cast<int>(std::ceil(squareWidth / kCellAspect));
    } else {
        grid->regionHeight = squareHeight;
        grid->regionWidth = static_cast<int>(std::ceil(squareHeight * kCellAspect));
    }
}

// Of the grids with count squares, the one whose regions fit the screen and whose squares come
// nearest the cell's shape (the least overlap between regions); when none fits, the one that
// overshoots least, its regions cut to the screen.
Grid gridFor(const ScreenSize& screen, int count) {
    Grid best;
    bool bestFits = false;
    double bestScore = std::numeric_limits<double>::max();
    for (int columns = 1; columns <= count; ++columns) {
        if (count % columns != 0) continue;
        Grid grid;
        grid.columns = columns;
        grid.rows = count / columns;
        sizeRegion(ceilDivide(screen.width, grid.columns), ceilDivide(screen.height, grid.rows),
                   &grid);
        const bool fits = grid.regionWidth <= screen.width && grid.regionHeight <= screen.height;
        const double squareAspect = (static_cast<double>(screen.width) / grid.columns) /
                                    (static_cast<double>(screen.height) / grid.rows);
        const double score = std::fabs(std::log(squareAspect / kCellAspect));
        if ((fits && !bestFits) || (fits == bestFits && score < bestScore)) {
            best = grid;
            best.fits = fits;
            bestFits = fits;
            bestScore = score;
        }
    }
    best.regionWidth = std::min(best.regionWidth, screen.width);
    best.regionHeight = std::min(best.regionHeight, screen.height);
    return best;
}

// The fewest cells whose regions, with the cell's shape, can cover the whole screen: one for a
// screen of the cell's shape or taller, two for a 4:3 one, and so on; all of them when none do.
int fewestCellsToCover(const ScreenSize& screen) {
    for (int count = 1; count < kPictureCellCount; ++count) {
        if (gridFor(screen, count).fits) return count;
    }
    return kPictureCellCount;
}

// How many cells each screen gets: as many as it takes to cover each (the largest screens
// first, while cells last; just one each when that is more than there are), the rest one by one
// to the screen with the most area for each cell it has.
std::vector<int> cellsForScreens(const std::vector<ScreenSize>& screens) {
    std::vector<int> cells(screens.size(), 0);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (areaOf(screens[i]) > 0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return areaOf(screens[a]) > areaOf(screens[b]);
    });
    int fewest = 0;
    for (std::size_t i : order) fewest += fewestCellsToCover(screens[i]);
    int left = kPictureCellCount;
    for (std::size_t i : order) {
        if (left == 0) break;
        cells[i] = fewest <= kPictureCellCount ? fewestCellsToCover(screens[i]) : 1;
        left -= cells[i];
    }
    if (order.size() > static_cast<std::size_t>(kPictureCellCount)) {
        order.resize(kPictureCellCount);
    }
    while (left > 0 && !order.empty()) {
        std::size_t best = order.front();
        for (std::size_t i : order) {
            if (static_cast<double>(areaOf(screens[i])) / cells[i] >
                static_cast<double>(areaOf(screens[best])) / cells[best]) {
                best = i;
            }
        }
        ++cells[best];
        --left;
    }
    return cells;
}

// The start of a region of length size round the square from start to end, kept inside 0 … whole.
int regionStart(int start, int end, int size, int whole) {
    return std::clamp((start + end - size) / 2, 0, whole - size);
}

bool isUsable(const DecodedPicture& screen) {
    return screen.width > 0 && screen.height > 0 && screen.components == 3 &&
           screen.samples.size() == static_cast<std::size_t>(screen.width) *
                                        static_cast<std::size_t>(screen.height) * 3u;
}

// False when the crop's samples cannot be allocated.
bool cropRegion(const DecodedPicture& screen, const ScreenRegion& region, DecodedPicture* out) {
    out->width = region.width;
    out->height = region.height;
    out->components = 3;
    out->orientation = 1;
    const std::size_t rowBytes = static_cast<std::size_t>(region.width) * 3u;
    if (!allocateSamples(&out->samples, rowBytes * static_cast<std::size_t>(region.height))) {
        return false;
    }
    for (int y = 0; y < region.height; ++y) {
        const std::size_t from =
            (static_cast<std::size_t>(region.top + y) * static_cast<std::size_t>(screen.width) +
             static_cast<std::size_t>(region.left)) *
            3u;
        std::memcpy(out->samples.data() + rowBytes * static_cast<std::size_t>(y),
                    screen.samples.data() + from, rowBytes);
    }
    return true;
}

}  // namespace

std::vector<ScreenRegion> desktopRegions(const std::vector<ScreenSize>& screens) {
    std::vector<ScreenRegion> regions;
    const std::vector<int> cells = cellsForScreens(screens);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (cells[i] == 0) continue;
        const ScreenSize& screen = screens[i];
        const Grid grid = gridFor(screen, cells[i]);
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < grid.columns; ++column) {
                ScreenRegion region;
                region.screen = static_cast<int>(i);
                region.width = grid.regionWidth;
                region.height = grid.regionHeight;
                region.left = regionStart(
                    static_cast<int>(static_cast<long>(screen.width) * column / grid.columns),
                    static_cast<int>(static_cast<long>(screen.width) * (column + 1) / grid.columns),
                    region.width, screen.width);
                region.top = regionStart(
                    static_cast<int>(static_cast<long>(screen.height) * row / grid.rows),
                    static_cast<int>(static_cast<long>(screen.height) * (row + 1) / grid.rows),
                    region.height, screen.height);
                regions.push_back(region);
            }
        }
    }
    return regions;
}

bool makeDesktopAtlas(const std::vector<DecodedPicture>& screens,
                      const std::vector<unsigned char>& mask, int scale, TextureImage* image,
                      std::string* problem) {
    std::vector<ScreenSize> sizes;
    for (const DecodedPicture& screen : screens) {
        // A picture that is not what the capture promised is left out, as if it had no pixels.
        sizes.push_back(isUsable(screen) ? ScreenSize{screen.width, screen.height} : ScreenSize{});
    }
    const std::vector<ScreenRegion> regions = desktopRegions(sizes);
    if (regions.empty()) {
        problem->assign("the picture of the screen is empty");
        return false;
    }
    if (!startPictureAtlas(mask, scale, image)) {
        problem->assign("not enough memory for the atlas");
        return false;
    }
    DecodedPicture crop;
    const int filled = static_cast<int>(std::min<std::size_t>(regions.size(), kPictureCellCount));
    for (int kind = 0; kind < filled; ++kind) {
        const ScreenRegion& region = regions[static_cast<std::size_t>(kind)];
        if (!cropRegion(screens[static_cast<std::size_t>(region.screen)], region, &crop)) {
            delete[] image->pixels;
            *image = TextureImage();
            problem->assign(notEnoughMemoryFor(region.width, region.height));
            return false;
        }
        fillPictureCell(crop, kind, image);
    }
    for (int kind = filled; kind < kPictureCellCount; ++kind) {
        copyPictureCell(kind % filled, kind, image);
    }
    image->distinctCells = filled;
    return true;
}
