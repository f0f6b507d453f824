#pragma once

#include <string>
#include <vector>

// Pictures and picture folders that the tests make for themselves.

struct FixtureRgb {
    unsigned char r, g, b;
};

// A width × height picture in four quadrants (top-left, top-right, bottom-left, bottom-right),
// three bytes a pixel, rows top first; one colour four times makes a plain picture.
std::vector<unsigned char> quadrantPixels(int width, int height, const FixtureRgb quadrants[4]);

// Baseline JPEG of RGB pixels at high quality; with orientation other than 0, an Exif APP1
// segment recording it, little-endian or big-endian.
std::vector<unsigned char> encodeFixtureJpeg(const std::vector<unsigned char>& rgb, int width,
                                             int height, int orientation = 0,
                                             bool bigEndian = false);

// The same pixels as print inks: a CMYK JPEG (or YCCK, the JPEG colour space Photoshop writes
// CMYK in), with Adobe's marker and its inverted inks, or without it and the inks as they are.
enum class FixtureInks { CmykAdobe, YcckAdobe, CmykPlain };
std::vector<unsigned char> encodeFixtureInkJpeg(const std::vector<unsigned char>& rgb, int width,
                                                int height, FixtureInks inks);

// A 16-bit RGB PNG whose samples are the 8-bit pixels times 257, with a chunk that says how
// they relate to light: none, "gAMA" (linear light, gamma 1.0) or "sRGB".
std::vector<unsigned char> encodeFixturePng16(const std::vector<unsigned char>& rgb, int width,
                                              int height, const char* colourChunk);

// WebP of the pixels: lossy or lossless; with alpha, its left half transparent; as an animation
// of two frames, the first the pixels and the second black.
enum class FixtureWebp { Lossy, Lossless, LosslessHalfTransparent, Animated };
std::vector<unsigned char> encodeFixtureWebp(const std::vector<unsigned char>& rgb, int width,
                                             int height, FixtureWebp kind);

// HEIC (x265) or AVIF (aom) of the pixels through libheif's encoder, with irot/imir boxes for
// transformOrientation (EXIF's numbering, 1 for none) and an Exif block recording
// exifOrientation (0 for none). Empty when the encoder fails.
std::vector<unsigned char> encodeFixtureHeif(const std::vector<unsigned char>& rgb, int width,
                                             int height, bool avif, int transformOrientation = 1,
                                             int exifOrientation = 0);

// 8-bit RGB PNG of the pixels.
std::vector<unsigned char> encodeFixturePng(const std::vector<unsigned char>& rgb, int width,
                                            int height);

// A PNG's signature and header chunk (with its CRC) claiming width × height, and no pixels.
std::vector<unsigned char> pngHeaderOnly(unsigned width, unsigned height);

// The same header followed by an empty start of the pixel data and the end: what a PNG bomb
// shows before its pixels, and enough for a reader to know the picture's size.
std::vector<unsigned char> pngClaimingSize(unsigned width, unsigned height);

bool writeFixtureFile(const std::string& path, const std::vector<unsigned char>& bytes);

// A fresh folder under the temporary directory, and its removal with all it holds (links are
// removed, not followed).
std::string makeFixtureFolder();
void removeFixtureFolder(const std::string& path);
