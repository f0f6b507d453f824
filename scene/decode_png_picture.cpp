#include <png.h>

#include <cstdio>
#include <string>

#include "scene/decoded_picture.h"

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
    image.format = PNG_FORMAT_RGB;
    out->samples.assign(PNG_IMAGE_SIZE(image), 0);
    const png_color black = {0, 0, 0};
    if (png_image_finish_read(&image, &black, out->samples.data(), 0, nullptr) == 0) {
        problem->assign(image.message);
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
