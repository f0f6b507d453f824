/*
 * Picks a decoder by the picture's leading bytes and returns that decoder's result unchanged; data
 * matching neither signature fails with a reason in problem.
 */
#include <cstring>
#include <string>

#include "scene/decoded_picture.h"

bool decodePicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                   DecodedPicture* out, std::string* problem) {
    static const unsigned char kJpegStart[3] = {0xFF, 0xD8, 0xFF};
    static const unsigned char kPngStart[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The contents decide, not the name: a file called .jpg may hold anything.
    if (size >= sizeof kJpegStart && std::memcmp(data, kJpegStart, sizeof kJpegStart) == 0) {
        return decodeJpegPicture(data, size, 3, limits, out, problem);
    }
    // The size test comes first so that memcmp never reads past short data: five bytes can match
    // the JPEG start but not this one.
    if (size >= sizeof kPngStart && std::memcmp(data, kPngStart, sizeof kPngStart) == 0) {
        return decodePngPicture(data, size, limits, out, problem);
    }
    problem->assign(size == 0 ? "empty file" : "not a JPEG or PNG picture");
    return false;
}
