#pragma once

#include <cstddef>
#include <vector>

#include "pictures/decoded_picture.h"
#include "scene/texture_image.h"

// An atlas made from the user's pictures, laid out as the carried one: sixteen cells of
// 128 × 192 pixels, 8 columns by 2 rows from the top-left corner of a 1024 × 512 image whose
// lower 128 rows stay black and transparent. On a large screen every size is a whole multiple
// of these (the scale), so the cards' texture coordinates stay those of the carried atlas.
constexpr int kPictureAtlasWidth = 1024;
constexpr int kPictureAtlasHeight = 512;
constexpr int kPictureCellWidth = 128;
constexpr int kPictureCellHeight = 192;
constexpr int kPictureAtlasColumns = 8;
constexpr int kPictureCellCount = 16;
constexpr int kPictureGridRows = 2;
// 640 × 960 cells, a texture of 5120 × 1925 (38 MiB): the largest that keeps the saver on a 4K
// screen within the memory of other OpenGL savers there. The largest card of a 4K screen is
// 1080 pixels tall; cells of its size (× 6, a texture of 54 MiB) would go past it.
constexpr int kLargestPictureAtlasScale = 5;

// The scale whose cells are as large as the largest card on a screen screenHeight pixels tall
// is drawn, within kLargestPictureAtlasScale and an atlas no wider than maxTextureSize; 1 at
// least. How to build an atlas of the user's pictures for a screen:
//     scale = pictureAtlasScaleFor(height, GL_MAX_TEXTURE_SIZE);
//     startPictureAtlas(carriedMask, scale, &image);
//     fillPictureCell(picture, kind, &image);  // for each kind, or copyPictureCell
// and decode each picture with pictureCellLimits(scale).
int pictureAtlasScaleFor(int screenHeight, int maxTextureSize);

// The scale of an atlas image that startPictureAtlas made.
int pictureAtlasScaleOf(const TextureImage& image);

// What a picture for a cell of an atlas of scale may take to decode: enough to cover the cell
// after the crop, and no more pixels than a large photograph has.
DecodeLimits pictureCellLimits(int scale);

// The carried mask, one grey byte a pixel, kPictureAtlasWidth × kPictureAtlasHeight; false
// (with libjpeg's message in problem) when it cannot be decoded.
bool decodeCarriedMask(std::vector<unsigned char>* mask, std::string* problem);

// An RGBA image of the atlas's size times scale (1 to kLargestPictureAtlasScale; bits 32),
// black, with mask (the carried one, of the atlas's size) as its alpha, enlarged as smoothly:
// each cell's soft edge, and the transparent rows below the grid, as the carried atlas has
// them. Above scale 1 its texture leaves out the rows below the grid (textureRows). False when
// scale is out of range or the image cannot be allocated.
bool startPictureAtlas(const std::vector<unsigned char>& mask, int scale, TextureImage* image);

// Shows picture, the way its orientation says, centre-cropped to the cell's shape and
// resampled into cell kind's RGB at the image's scale; the alpha stays.
void fillPictureCell(const DecodedPicture& picture, int kind, TextureImage* image);

// Cell to gets the colours of cell from, keeping its own alpha: fewer pictures than cells
// repeat.
void copyPictureCell(int from, int to, TextureImage* image);
