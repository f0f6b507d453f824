#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/sample_buffer.h"

namespace {

// Whether the chunks before the pixels say how the samples relate to light (gAMA, sRGB or an
// ICC profile). libpng's simplified reader takes a 16-bit file that says nothing as linear
// light, where image viewers, and the PNG standard's advice for such files, take it as sRGB.
bool declaresColourSpace(const unsigned char* data, std::size_t size) {
    std::size_t at = 8;  // after the signature
    while (size - at >= 8) {
        const std::size_t length = static_cast<std::size_t>(data[at]) << 24 |
                                   static_cast<std::size_t>(data[at + 1]) << 16 |
                                   static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        const unsigned char* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) return false;
        if (std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "sRGB", 4) == 0 ||
            std::memcmp(type, "iCCP", 4) == 0) {
            return true;
        }
        if (length > size - at - 8 || size - at - 8 - length < 4) return false;
        at += 12 + length;
    }
    return false;
}

// A 16-bit picture that declares nothing: read as stored (the linear formats apply no
// transfer when the file's is taken as linear), alpha premultiplied, which is the picture over
// black; then each sample rounded to 8 bits. outOfMemory tells a failed allocation from a
// failed read.
bool finishAsStoredSamples(png_image* image, DecodedPicture* out, bool* outOfMemory) {
    image->format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    std::vector<png_uint_16> wide;
    if (!allocateSamples(&wide, PNG_IMAGE_SIZE(*image) / sizeof(png_uint_16))) {
        *outOfMemory = true;
        return false;
    }
    if (png_image_finish_read(image, nullptr, wide.data(), 0, nullptr) == 0) return false;
    const std::size_t pixels = wide.size() / 4;
    if (!allocateSamples(&out->samples, pixels * 3)) {
        *outOfMemory = true;
        return false;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            out->samples[3 * i + c] =
                static_cast<unsigned char>((wide[4 * i + c] * 255u + 32767u) / 65535u);
        }
    }
    return true;
}

}  // namespace

// libpng's simplified interface keeps its error jumps inside the library: a failure comes back
// as a false result with the library's message in the image record.
bool decodePngPicture(const unsigned char* data, std::size_t size, const DecodeLimits& limits,
                      DecodedPicture* out, std::string* problem) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0) {
        problem->assign(image.message);
        png_image_free(&image);
        return false;
    }
    // The header alone can claim any size: a small file that would fill gigabytes.
    if (static_cast<double>(image.width) * image.height > static_cast<double>(limits.maxPixels)) {
        char message[96];
        std::snprintf(message, sizeof message, "too large (%u x %u pixels)", image.width,
                      image.height);
        problem->assign(message);
        png_image_free(&image);
        return false;
    }
    const bool asStored =
        (image.format & PNG_FORMAT_FLAG_LINEAR) != 0 && !declaresColourSpace(data, size);
    bool finished = false;
    bool outOfMemory = false;
    if (asStored) {
        finished = finishAsStoredSamples(&image, out, &outOfMemory);
    } else {
        image.format = PNG_FORMAT_RGB;
        outOfMemory = !allocateSamples(&out->samples, PNG_IMAGE_SIZE(image));
        const png_color black = {0, 0, 0};
        finished = !outOfMemory &&
                   png_image_finish_read(&image, &black, out->samples.data(), 0, nullptr) != 0;
    }
    if (!finished) {
        if (outOfMemory) {
            problem->assign(notEnoughMemoryFor(image.width, image.height));
        } else {
            problem->assign(image.message);
        }
        png_image_free(&image);
        out->samples.clear();
        out->samples.shrink_to_fit();
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->components = 3;
    out->orientation = 1;
    return true;
}
