#include "scene/card_atlas.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "platform/resources.h"
#include "scene/jpeg.h"
#include "scene/jpeg_error_trap.h"
#include "scene/resource_jpeg_source.h"

namespace {

ResourceBlock* openResource(const char* name) {
    platform::ResourceBytes bytes{};
    if (!platform::findResource(name, &bytes)) return nullptr;
    if (bytes.size > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    return new (std::nothrow) ResourceBlock{0, static_cast<std::uint32_t>(bytes.size), bytes.data};
}

// A failed load leaves nothing behind: the decompressor, the current block and the pixels go,
// and the record is as empty as it was handed in.
bool abandonLoad(jpeg_decompress_struct* decompressor, ResourceBlock* block, TextureImage* image) {
    jpeg_destroy_decompress(decompressor);
    delete block;
    delete[] image->pixels;
    image->pixels = nullptr;
    image->bits = 0;
    image->width = 0;
    image->height = 0;
    return false;
}

JSAMPARRAY allocateRow(jpeg_decompress_struct* decompressor) {
    return (*decompressor->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(decompressor), JPOOL_IMAGE,
        decompressor->output_width * static_cast<JDIMENSION>(decompressor->output_components), 1);
}

}  // namespace

// Nothing in this frame has a destructor: the library's fatal errors longjmp back into it.
bool loadAtlas(TextureImage* image, const char* pictureName, const char* maskName) {
    ResourceBlock* volatile currentBlock = nullptr;
    jpeg_decompress_struct decompressor{};
    JpegErrorTrap trap;
    decompressor.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = trapErrorExit;
    if (setjmp(trap.jumpBuffer) != 0) {
        return abandonLoad(&decompressor, currentBlock, image);
    }
    jpeg_CreateDecompress(&decompressor, JPEG_LIB_VERSION, sizeof(decompressor));

    ResourceBlock* block = openResource(pictureName);
    if (block == nullptr) return abandonLoad(&decompressor, nullptr, image);
    currentBlock = block;
    useResourceSource(&decompressor, block);
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    if (decompressor.output_components != 3) return abandonLoad(&decompressor, block, image);

    const std::size_t width = decompressor.output_width;
    const std::size_t height = decompressor.output_height;
    image->width = static_cast<std::int32_t>(width);
    image->height = static_cast<std::int32_t>(height);
    image->bits = 32;
    // Not cleared here: the picture's rows write every byte, alpha included, so clearing
    // first would only be one more pass over two megabytes.
    image->pixels = new (std::nothrow) unsigned char[width * height * 4];
    if (image->pixels == nullptr) return abandonLoad(&decompressor, block, image);

    JSAMPARRAY row = allocateRow(&decompressor);
    std::size_t offset = 0;
    while (decompressor.output_scanline < decompressor.output_height) {
        jpeg_read_scanlines(&decompressor, row, 1);
        const JSAMPLE* samples = row[0];
        unsigned char* out = image->pixels + offset;
        // One four-byte store a pixel, alpha 0 until the mask: byte stores through two
        // unsigned char pointers that may alias would be reloaded one by one.
        for (std::size_t i = 0; i < width; ++i) {
            const unsigned char texel[4] = {samples[3 * i], samples[3 * i + 1], samples[3 * i + 2],
                                            0};
            std::memcpy(out + 4 * i, texel, sizeof texel);
        }
        offset += width * 4;
    }
    jpeg_finish_decompress(&decompressor);
    currentBlock = nullptr;
    delete block;

    block = openResource(maskName);
    if (block == nullptr) return abandonLoad(&decompressor, nullptr, image);
    currentBlock = block;
    useResourceSource(&decompressor, block);
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    // Mask rows are written one byte a pixel into a buffer sized from the picture.
    if (decompressor.output_components != 1 || decompressor.output_width != width ||
        decompressor.output_height != height) {
        return abandonLoad(&decompressor, block, image);
    }
    row = allocateRow(&decompressor);
    offset = 0;
    while (decompressor.output_scanline < decompressor.output_height) {
        jpeg_read_scanlines(&decompressor, row, 1);
        const JSAMPLE* samples = row[0];
        unsigned char* out = image->pixels + offset;
        for (std::size_t i = 0; i < width; ++i) out[4 * i + 3] = samples[i];
        offset += static_cast<std::size_t>(decompressor.output_width) * 4;
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    currentBlock = nullptr;
    delete block;

    return uploadTexture(image);
}
