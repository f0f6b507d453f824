#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A picture from the user's folder, decoded: rows top first, three bytes a pixel (or one, for a
// greyscale mask), as stored in the file, with the EXIF orientation that says how to show it.
struct DecodedPicture {
    std::vector<unsigned char> samples;
    int width = 0;
    int height = 0;
    int components = 0;
    int orientation = 1;  // EXIF's numbering: 1 upright, 2 to 8 mirrored and/or turned
};

// How large a decode may get. A JPEG is decoded at the smallest of libjpeg's scales (1/8 to
// 1/1) that still gives at least minWidth × minHeight; anything still above maxPixels, and a PNG
// above it, is refused before its pixels are allocated.
struct DecodeLimits {
    int minWidth = 0;
    int minHeight = 0;
    long maxPixels = 0;
};

// JPEG (greyscale, RGB or YCbCr) decoded to components (1 or 3) a pixel. False with a one-line
// reason in problem when the data is not a usable picture, is cut short or is too large.
bool decodeJpegPicture(const unsigned char* data, std::size_t size, int components,
                       const DecodeLimits& limits, DecodedPicture* out, std::string* problem);

// PNG of any colour type and depth, to RGB (transparency over black); false as for JPEG.
bool decodePngPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                      DecodedPicture* out, std::string* problem);

// WebP, lossy or lossless, to RGB (transparency over black); of an animation its first frame.
// False as for JPEG.
bool decodeWebpPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                       DecodedPicture* out, std::string* problem);

// HEIF's primary picture (HEIC, AVIF) to RGB (transparency over black), turned and mirrored as
// its irot and imir say, or where it has neither, with its Exif orientation; false as for JPEG.
bool decodeHeifPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                       DecodedPicture* out, std::string* problem);

// JPEG, PNG, WebP, HEIC or AVIF, as the file's first bytes say, to RGB.
bool decodePicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                   DecodedPicture* out, std::string* problem);

// The orientation (1 to 8) that an APP1 segment's Exif block records, or 1 when it records none
// or cannot be read. data is the segment's content after its length bytes.
int exifOrientation(const unsigned char* data, std::size_t size);
