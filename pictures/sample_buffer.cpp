/*
 * Formats a picture's dimensions into its out-of-memory message.
 */
#include "pictures/sample_buffer.h"

#include <cstdio>

std::string notEnoughMemoryFor(long long width, long long height) {
    // Even two 20-character numbers fit: 80 bytes plus terminator.
    char text[96];
    std::snprintf(text, sizeof text, "not enough memory for the picture (%lld \u00d7 %lld)", width,
                  height);
    return text;
}
