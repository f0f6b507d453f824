/*
 * Builds an RGBA atlas whose alpha comes from the carried mask and whose colours are resampled
 * from pictures. startPictureAtlas allocates the image and writes the alpha; fillPictureCell and
 * copyPictureCell then write only colour, one cell at a time, so they need a started image, and a
 * cell must be filled before it is copied. Both recover the scale from the image's width. Each
 * pixel of a filled cell is the mean of a square of sample points, which storedPoint carries back
 * through the orientation and sample reads bilinearly.
 */
#include "pictures/picture_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "scene/card.h"

namespace {

// About a 16-megapixel photograph; a JPEG that big needs its 1/8 scale only.
constexpr long kLargestDecode = 4096L * 4096L;
// More taps than this a pixel add nothing visible to a downscale already eight times over.
constexpr int kMostTapsPerSide = 8;

struct Point {
    double x;
    double y;
};

// Where a point of the picture as shown lies in the picture as stored (both in pixel units,
// 0 … width and 0 … height), for each of EXIF's eight orientations.
Point storedPoint(const DecodedPicture& picture, Point shown) {
    const double w = picture.width;
    const double h = picture.height;
    // Points are continuous, so a mirror is w - x with no further 1 taken off: in a picture 4
    // wide, the first pixel's centre at 0.5 goes to 3.5, the last one's. In cases 5 to 8 the shown
    // x runs along the stored height: with orientation 6 and a stored 400 × 300, the shown corner
    // (0, 0) is the stored (0, 300), bottom left.
    switch (picture.orientation) {
        case 2:
            return {w - shown.x, shown.y};
        case 3:
            return {w - shown.x, h - shown.y};
        case 4:
            return {shown.x, h - shown.y};
        case 5:
            return {shown.y, shown.x};
        case 6:
            return {shown.y, h - shown.x};
        case 7:
            return {w - shown.y, h - shown.x};
        case 8:
            return {w - shown.y, shown.x};
        default:
            return shown;
    }
}

bool turnsSideways(int orientation) {
    // These are the cases where storedPoint exchanges x and y, so the shown width is the stored
    // height.
    return orientation >= 5 && orientation <= 8;
}

// Bilinear sample of one channel at a stored point, the edges held.
double sample(const DecodedPicture& picture, Point at, int channel) {
    // Pixel centres lie at halves, so a point at 2.5 falls exactly on pixel 2 once 0.5 is taken
    // off. The picture needs at least one pixel each way, or the clamp's bounds are reversed.
    const double x = std::clamp(at.x - 0.5, 0.0, static_cast<double>(picture.width - 1));
    const double y = std::clamp(at.y - 0.5, 0.0, static_cast<double>(picture.height - 1));
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    // On the last column x1 equals x0, so nothing past the row's end is read; y1 does the same for
    // the last row.
    const int x1 = std::min(x0 + 1, picture.width - 1);
    const int y1 = std::min(y0 + 1, picture.height - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const auto value = [&](int px, int py) {
        const std::size_t index =
            (static_cast<std::size_t>(py) * static_cast<std::size_t>(picture.width) +
             static_cast<std::size_t>(px)) *
                static_cast<std::size_t>(picture.components) +
            static_cast<std::size_t>(channel);
        return static_cast<double>(picture.samples[index]);
    };
    const double top = value(x0, y0) + (value(x1, y0) - value(x0, y0)) * fx;
    const double bottom = value(x0, y1) + (value(x1, y1) - value(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

std::size_t texelOffset(const TextureImage& image, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
            static_cast<std::size_t>(x)) *
           4;
}

// The carried mask's alpha at a point of an atlas scale times its size: bilinear, as a
// texture would be sampled, so that the soft edge keeps its shape.
unsigned char enlargedMask(const std::vector<unsigned char>& mask, int scale, int x, int y) {
    // At scale 4, x = 6 gives 6.5 / 4 - 0.5 = 1.125, an eighth of the way from mask column 1 to
    // column 2; x = 0 would give -0.375 and is held at 0.
    const double mx = std::clamp((x + 0.5) / scale - 0.5, 0.0, kPictureAtlasWidth - 1.0);
    const double my = std::clamp((y + 0.5) / scale - 0.5, 0.0, kPictureAtlasHeight - 1.0);
    const int x0 = static_cast<int>(mx);
    const int y0 = static_cast<int>(my);
    const int x1 = std::min(x0 + 1, kPictureAtlasWidth - 1);
    const int y1 = std::min(y0 + 1, kPictureAtlasHeight - 1);
    const double fx = mx - x0;
    const double fy = my - y0;
    const auto at = [&](int px, int py) {
        return static_cast<double>(
            mask[static_cast<std::size_t>(py) * kPictureAtlasWidth + static_cast<std::size_t>(px)]);
    };
    const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
}

}  // namespace

int pictureAtlasScaleFor(int screenHeight, int maxTextureSize) {
    const double wanted = largestCardHeightPixels(screenHeight) / kPictureCellHeight;
    // Taking off 1e-9 keeps a rounding error just above a whole number from costing another scale.
    // The loop below then lowers the scale to suit the texture limit: with 4096, scale 5 (5120
    // wide) drops to 4. Scale 1 stays even if the limit is smaller.
    int scale =
        std::clamp(static_cast<int>(std::ceil(wanted - 1e-9)), 1, kLargestPictureAtlasScale);
    while (scale > 1 && kPictureAtlasWidth * scale > maxTextureSize) --scale;
    return scale;
}

int pictureAtlasScaleOf(const TextureImage& image) {
    // An atlas 5120 wide gives 5; the lower bound keeps an image narrower than the carried atlas
    // from giving 0, by which the cell sizes would vanish.
    return std::max(1, image.width / kPictureAtlasWidth);
}

DecodeLimits pictureCellLimits(int scale) {
    DecodeLimits limits;
    limits.minWidth = kPictureCellWidth * scale;
    limits.minHeight = kPictureCellHeight * scale;
    limits.maxPixels = kLargestDecode;
    return limits;
}

bool decodeCarriedMask(std::vector<unsigned char>* mask, std::string* problem) {
    platform::ResourceBytes bytes{};
    if (!platform::findResource(RESOURCE_NAME(IDR_ATLAS_MASK), &bytes)) {
        problem->assign("the carried mask is missing");
        return false;
    }
    DecodeLimits limits;
    // This limits the pixel count, not the shape: a 512 × 1024 mask would pass it, so both sides
    // are compared after decoding.
    limits.maxPixels = static_cast<long>(kPictureAtlasWidth) * kPictureAtlasHeight;
    DecodedPicture decoded;
    if (!decodeJpegPicture(bytes.data, bytes.size, 1, limits, &decoded, problem)) return false;
    if (decoded.width != kPictureAtlasWidth || decoded.height != kPictureAtlasHeight) {
        problem->assign("the carried mask is not the atlas's size");
        return false;
    }
    *mask = std::move(decoded.samples);
    return true;
}

bool startPictureAtlas(const std::vector<unsigned char>& mask, int scale, TextureImage* image) {
    const std::size_t maskTexels = static_cast<std::size_t>(kPictureAtlasWidth) *
                                   static_cast<std::size_t>(kPictureAtlasHeight);
    // The exact mask size is what lets the loops below and enlargedMask index it unchecked.
    if (mask.size() != maskTexels || scale < 1 || scale > kLargestPictureAtlasScale) return false;
    const std::size_t texels = maskTexels * static_cast<std::size_t>(scale * scale);
    // The empty parentheses zero the array, which makes the colours black, so only alpha is left
    // to write. The array is image's from here on, to be released with delete[]; pixels that image
    // held before are not freed, so it should come in empty.
    image->pixels = new (std::nothrow) unsigned char[texels * 4]();
    if (image->pixels == nullptr) return false;
    image->bits = 32;
    image->width = kPictureAtlasWidth * scale;
    image->height = kPictureAtlasHeight * scale;
    // A quarter of a large atlas is the transparent rows below the grid, 12 MiB at × 5 that the
    // texture need not hold; it keeps one row of the carried mask's more, where the enlarged soft
    // edge of the lowest cells spills over.
    if (scale > 1) image->textureRows = (kPictureGridRows * kPictureCellHeight + 1) * scale;
    // At scale 1 each texel lies exactly on a mask pixel, so interpolation would give the same
    // values and a plain copy does.
    if (scale == 1) {
        for (std::size_t i = 0; i < texels; ++i) image->pixels[4 * i + 3] = mask[i];
        return true;
    }
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            image->pixels[texelOffset(*image, x, y) + 3] = enlargedMask(mask, scale, x, y);
        }
    }
    return true;
}

void fillPictureCell(const DecodedPicture& picture, int kind, TextureImage* image) {
    const bool sideways = turnsSideways(picture.orientation);
    // The crop is worked out in the picture as shown; only the sample points are turned back to
    // the stored rows.
    const double shownWidth = sideways ? picture.height : picture.width;
    const double shownHeight = sideways ? picture.width : picture.height;
    // The largest part of the picture with the card's shape, from its middle.
    const double cellAspect = static_cast<double>(kPictureCellWidth) / kPictureCellHeight;
    // A 4000 × 3000 picture is wider than the cell's 2:3, so it keeps its height and is cut to
    // 2000 × 3000, starting 1000 from the left. Both sides must be above 0.
    double cropWidth = shownWidth;
    double cropHeight = shownHeight;
    if (shownWidth / shownHeight > cellAspect) {
        cropWidth = shownHeight * cellAspect;
    } else {
        cropHeight = shownWidth / cellAspect;
    }
    const double cropLeft = (shownWidth - cropWidth) / 2.0;
    const double cropTop = (shownHeight - cropHeight) / 2.0;
    const int scale = pictureAtlasScaleOf(*image);
    const int cellWidth = kPictureCellWidth * scale;
    const int cellHeight = kPictureCellHeight * scale;
    const double step = cropWidth / cellWidth;  // the same both ways: same shape
    // step is how many picture pixels one cell pixel spans. A crop 2000 wide in a cell 640 wide
    // gives 3.125, hence 4 × 4 taps; an enlargement takes one.
    const int taps = std::clamp(static_cast<int>(std::ceil(step)), 1, kMostTapsPerSide);

    // Cells run along the rows: kind 10 is column 2 of the second row. kind must be from 0 to
    // kPictureCellCount - 1, as nothing here checks it.
    const int cellLeft = (kind % kPictureAtlasColumns) * cellWidth;
    const int cellTop = (kind / kPictureAtlasColumns) * cellHeight;
    const bool grey = picture.components == 1;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            double sums[3] = {0.0, 0.0, 0.0};
            for (int ty = 0; ty < taps; ++ty) {
                for (int tx = 0; tx < taps; ++tx) {
                    // The taps sit in the middle of equal parts of the pixel: four of them lie at
                    // 0.125, 0.375, 0.625 and 0.875 of its width.
                    const Point shown = {cropLeft + (x + (tx + 0.5) / taps) * step,
                                         cropTop + (y + (ty + 0.5) / taps) * step};
                    const Point stored = storedPoint(picture, shown);
                    // A grey picture has channel 0 only, which is repeated for red, green and
                    // blue.
                    for (int c = 0; c < 3; ++c) sums[c] += sample(picture, stored, grey ? 0 : c);
                }
            }
            const std::size_t at = texelOffset(*image, cellLeft + x, cellTop + y);
            for (int c = 0; c < 3; ++c) {
                const double mean = sums[c] / (taps * taps);
                image->pixels[at + static_cast<std::size_t>(c)] =
                    static_cast<unsigned char>(std::lround(std::clamp(mean, 0.0, 255.0)));
            }
        }
    }
}

void copyPictureCell(int from, int to, TextureImage* image) {
    const int scale = pictureAtlasScaleOf(*image);
    const int cellWidth = kPictureCellWidth * scale;
    const int cellHeight = kPictureCellHeight * scale;
    const int fromLeft = (from % kPictureAtlasColumns) * cellWidth;
    const int fromTop = (from / kPictureAtlasColumns) * cellHeight;
    const int toLeft = (to % kPictureAtlasColumns) * cellWidth;
    const int toTop = (to / kPictureAtlasColumns) * cellHeight;
    // Colour only: each cell keeps the soft edge of its own place in the mask.
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            // Copying three bytes a texel steps over the alpha, which a copy of whole rows would
            // overwrite. from and to must differ, since memcpy does not allow overlapping ranges.
            std::memcpy(image->pixels + texelOffset(*image, toLeft + x, toTop + y),
                        image->pixels + texelOffset(*image, fromLeft + x, fromTop + y), 3);
        }
    }
}
