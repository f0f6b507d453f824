/*
 * Chooses a decoder by matching the data's first bytes against each format's signature, and
 * returns that decoder's result and problem text unchanged.
 */
#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <string>

#include "pictures/decoded_picture.h"

bool decodePicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                   DecodedPicture* out, std::string* problem) {
    static const unsigned char kJpegStart[3] = {0xFF, 0xD8, 0xFF};
    static const unsigned char kPngStart[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The contents decide, not the name: a file called .jpg may hold anything.
    if (size >= sizeof kJpegStart && std::memcmp(data, kJpegStart, sizeof kJpegStart) == 0) {
        // Three components ask for RGB; one would give grey.
        return decodeJpegPicture(data, size, 3, limits, out, problem);
    }
    if (size >= sizeof kPngStart && std::memcmp(data, kPngStart, sizeof kPngStart) == 0) {
        return decodePngPicture(data, size, limits, out, problem);
    }
    // RIFF also wraps WAV sound, so bytes 8 to 11 must name the form; bytes 4 to 7 hold a length.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return decodeWebpPicture(data, size, limits, out, problem);
    }
    // An ISO media file whose brand is HEIF's (heic, heix, mif1, avif …).
    if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0) {
        // The library takes an int, which a larger size would overflow.
        const int checked = static_cast<int>(size < INT_MAX ? size : INT_MAX);
        switch (heif_check_filetype(data, checked)) {
            // Other ISO media, such as MP4 video, ends at the last message below.
            case heif_filetype_no:
                break;
            case heif_filetype_yes_unsupported:
                problem->assign("a HEIF picture of a kind this system cannot decode");
                return false;
            // Includes "maybe" answers, which the decoder settles by trying.
            default:
                return decodeHeifPicture(data, size, limits, out, problem);
        }
    }
    problem->assign(size == 0 ? "empty file" : "not a JPEG, PNG, WebP, HEIC or AVIF picture");
    return false;
}
