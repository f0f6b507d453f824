#include <csetjmp>
#include <cstdio>
#include <string>

#include "pictures/decoded_picture.h"
#include "pictures/sample_buffer.h"
#include "scene/jpeg.h"
// The library's message codes, after jpeglib.h as it requires.
#include <jerror.h>

namespace {

// The error manager of one picture decode: fatal errors, and the warning that the data ended
// early, jump back to the decode with the library's message kept for the caller to print.
struct PictureJpegTrap {
    jpeg_error_mgr manager;  // first: the decompressor's err points at it
    std::jmp_buf jumpBuffer;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpWithMessage(j_common_ptr decompressor) {
    auto* trap = reinterpret_cast<PictureJpegTrap*>(decompressor->err);
    (*trap->manager.format_message)(decompressor, trap->message);
    std::longjmp(trap->jumpBuffer, 1);
}

// A cut-short picture decodes with its missing part grey: skipped rather than shown so.
// Other warnings (stray bytes between segments, say) leave a picture that shows well enough.
void judgeWarning(j_common_ptr decompressor, int level) {
    if (level < 0 && decompressor->err->msg_code == JWRN_JPEG_EOF) jumpWithMessage(decompressor);
}

int orientationOf(j_decompress_ptr decompressor) {
    for (jpeg_saved_marker_ptr marker = decompressor->marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            const int orientation = exifOrientation(marker->data, marker->data_length);
            if (orientation != 1) return orientation;
        }
    }
    return 1;
}

// The crop to the card's shape keeps a part of the picture; the scale is chosen so that part
// still covers the card's cell, the smallest such decode being the quickest.
void chooseScale(j_decompress_ptr decompressor, const DecodeLimits& limits) {
    decompressor->scale_num = 1;
    for (unsigned denominator = 8; denominator > 1; denominator /= 2) {
        decompressor->scale_denom = denominator;
        jpeg_calc_output_dimensions(decompressor);
        const double width = decompressor->output_width;
        const double height = decompressor->output_height;
        const double wantedAspect = static_cast<double>(limits.minWidth) / limits.minHeight;
        const double cropWidth = width / height > wantedAspect ? height * wantedAspect : width;
        const double cropHeight = width / height > wantedAspect ? height : width / wantedAspect;
        if (cropWidth >= limits.minWidth && cropHeight >= limits.minHeight) return;
    }
    decompressor->scale_denom = 1;
    jpeg_calc_output_dimensions(decompressor);
}

bool isInk(J_COLOR_SPACE space) {
    return space == JCS_CMYK || space == JCS_YCCK;
}

// One row of CMYK (libjpeg turns YCCK into it) to RGB or grey. Adobe's programs write the
// inks inverted (0 full ink), and most CMYK JPEGs come from them or follow them; a file
// without Adobe's marker holds them as they are.
void inkToLight(const unsigned char* ink, JDIMENSION width, bool inverted, int components,
                unsigned char* row) {
    for (JDIMENSION x = 0; x < width; ++x) {
        unsigned light[3];
        const unsigned k = inverted ? ink[4 * x + 3] : 255u - ink[4 * x + 3];
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned v = inverted ? ink[4 * x + c] : 255u - ink[4 * x + c];
            light[c] = (v * k + 127u) / 255u;
        }
        if (components == 1) {
            row[x] = static_cast<unsigned char>(
                (light[0] * 77u + light[1] * 150u + light[2] * 29u + 128u) >> 8);
        } else {
            for (unsigned c = 0; c < 3; ++c) row[3 * x + c] = static_cast<unsigned char>(light[c]);
        }
    }
}

}  // namespace

// Nothing in this frame has a destructor: the library's fatal errors longjmp back into it.
bool decodeJpegPicture(const unsigned char* data, std::size_t size, int components,
                       const DecodeLimits& limits, DecodedPicture* out, std::string* problem) {
    jpeg_decompress_struct decompressor{};
    PictureJpegTrap trap;
    trap.message[0] = '\0';
    decompressor.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpWithMessage;
    trap.manager.emit_message = judgeWarning;
    if (setjmp(trap.jumpBuffer) != 0) {
        jpeg_destroy_decompress(&decompressor);
        out->samples.clear();
        out->samples.shrink_to_fit();
        problem->assign(trap.message);
        return false;
    }
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&decompressor, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&decompressor, TRUE);
    const bool ink = isInk(decompressor.jpeg_color_space);
    if (ink) {
        decompressor.out_color_space = JCS_CMYK;
    } else {
        decompressor.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    }
    if (limits.minWidth > 0 && limits.minHeight > 0) {
        chooseScale(&decompressor, limits);
    } else {
        jpeg_calc_output_dimensions(&decompressor);
    }
    const double pixels =
        static_cast<double>(decompressor.output_width) * decompressor.output_height;
    if (pixels > static_cast<double>(limits.maxPixels)) {
        std::snprintf(trap.message, sizeof trap.message, "too large (%u x %u pixels)",
                      decompressor.image_width, decompressor.image_height);
        jpeg_destroy_decompress(&decompressor);
        problem->assign(trap.message);
        return false;
    }
    out->orientation = orientationOf(&decompressor);
    jpeg_start_decompress(&decompressor);
    const int shownComponents = ink ? components : decompressor.output_components;
    const std::size_t rowBytes = static_cast<std::size_t>(decompressor.output_width) *
                                 static_cast<std::size_t>(shownComponents);
    out->width = static_cast<int>(decompressor.output_width);
    out->height = static_cast<int>(decompressor.output_height);
    out->components = shownComponents;
    if (!allocateSamples(&out->samples, rowBytes * decompressor.output_height)) {
        jpeg_destroy_decompress(&decompressor);
        problem->assign(notEnoughMemoryFor(decompressor.output_width, decompressor.output_height));
        return false;
    }
    // The ink row lives in the decompressor's own pool, which its destruction frees, also after
    // a jump out of the library.
    JSAMPARRAY inkRow =
        ink ? (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor),
                                                JPOOL_IMAGE, decompressor.output_width * 4, 1)
            : nullptr;
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = out->samples.data() + rowBytes * decompressor.output_scanline;
        if (ink) {
            jpeg_read_scanlines(&decompressor, inkRow, 1);
            inkToLight(inkRow[0], decompressor.output_width, decompressor.saw_Adobe_marker != 0,
                       shownComponents, row);
        } else {
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return true;
}
