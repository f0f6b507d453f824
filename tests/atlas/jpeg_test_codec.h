#pragma once

#include <cstddef>
#include <vector>

// Plain libjpeg round trips for the atlas tests, independent of the loader under test: the
// library's own memory source and destination, every parameter at its default.
struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<unsigned char> samples;  // rows top first, components bytes a pixel
    int warnings = 0;
};

// False (with the library's message swallowed) when the data cannot be decoded.
bool decodeJpeg(const unsigned char* data, std::size_t size, DecodedJpeg* out);

// A baseline JPEG of the given size with 1 (grey) or 3 (RGB) components, holding a gradient.
std::vector<unsigned char> encodeJpeg(int width, int height, int components);
