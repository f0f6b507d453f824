#pragma once

#include <cstddef>
#include <vector>

#include "scene/decoded_picture.h"
#include "scene/texture_image.h"

// An atlas made from the user's pictures, laid out as the carried one: sixteen cells of
// 128 × 192 pixels, 8 columns by 2 rows from the top-left corner of a 1024 × 512 image whose
// lower 128 rows stay black and transparent.
constexpr int kPictureAtlasWidth = 1024;
constexpr int kPictureAtlasHeight = 512;
constexpr int kPictureCellWidth = 128;
constexpr int kPictureCellHeight = 192;
constexpr int kPictureAtlasColumns = 8;
constexpr int kPictureCellCount = 16;

// What a picture for a cell may take to decode: enough to cover the cell after the crop, and
// no more pixels than a large photograph has.
DecodeLimits pictureCellLimits();

// The carried mask, one grey byte a pixel, kPictureAtlasWidth × kPictureAtlasHeight; false
// (with libjpeg's message in problem) when it cannot be decoded.
bool decodeCarriedMask(std::vector<unsigned char>* mask, std::string* problem);

// An RGBA image of the atlas's size (bits 32), black, with mask as its alpha: each cell's soft
// edge, and the transparent rows below the grid, as the carried atlas has them. False when it
// cannot be allocated.
bool startPictureAtlas(const std::vector<unsigned char>& mask, TextureImage* image);

// Shows picture, the way its orientation says, centre-cropped to the cell's shape and
// resampled into cell kind's RGB; the alpha stays.
void fillPictureCell(const DecodedPicture& picture, int kind, TextureImage* image);

// Cell to gets the colours of cell from, keeping its own alpha: fewer pictures than cells
// repeat.
void copyPictureCell(int from, int to, TextureImage* image);
