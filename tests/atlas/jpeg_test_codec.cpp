/*
 * Decodes JPEG bytes to plain samples and encodes a gradient, both in memory through libjpeg. A
 * decoding error leaves the library by longjmp and becomes a false result; the encoder keeps
 * libjpeg's standard handler, which ends the process.
 */
#include "tests/atlas/jpeg_test_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "scene/jpeg.h"

namespace {

// manager must stay first: libjpeg passes back only its address, as info->err, and quietExit casts
// that to the whole QuietTrap.
struct QuietTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jumpBuffer;
};

// libjpeg requires that error_exit does not return to it, hence the jump.
void quietExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<QuietTrap*>(info->err)->jumpBuffer, 1);
}

// Drops only the text; libjpeg still counts the warnings that decodeJpeg hands out.
void quietMessage(j_common_ptr) {}

}  // namespace

bool decodeJpeg(const unsigned char* data, std::size_t size, DecodedJpeg* out) {
    jpeg_decompress_struct info{};
    QuietTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = quietExit;
    trap.manager.output_message = quietMessage;
    // Set before the first libjpeg call that can fail, since quietExit needs a valid place to jump
    // to.
    if (setjmp(trap.jumpBuffer) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->components = info.output_components;
    const std::size_t stride = static_cast<std::size_t>(info.output_width) *
                               static_cast<std::size_t>(info.output_components);
    out->samples.assign(stride * info.output_height, 0);
    while (info.output_scanline < info.output_height) {
        // Each row is decoded straight into its place: row 2 of an RGB image 1024 wide starts at 2
        // × 3072 = 6144.
        JSAMPROW row = out->samples.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    out->warnings = static_cast<int>(trap.manager.num_warnings);
    jpeg_destroy_decompress(&info);
    return true;
}

std::vector<unsigned char> encodeJpeg(int width, int height, int components) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (info.next_scanline < info.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The mask wraps the gradient: i = 40 in row 3 gives 280 + 15 = 295, stored as 39.
            row[i] = static_cast<unsigned char>((i * 7 + info.next_scanline * 5) & 0xFF);
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress. libjpeg allocated the buffer with
    // malloc, so it goes back through free.
    std::vector<unsigned char> result(buffer, buffer + size);
    std::free(buffer);
    return result;
}
