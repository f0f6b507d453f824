#include "scene/resource_jpeg_source.h"

#include <jerror.h>

namespace {

void initSource(j_decompress_ptr) {}

// Only reached when the data ends before the image does. Like the library's own file source,
// hand it an end-of-image marker and warn, so a truncated image ends instead of the decoder
// reading past the resource.
boolean fillInputBuffer(j_decompress_ptr decompressor) {
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(decompressor, JWRN_JPEG_EOF);
    decompressor->src->next_input_byte = endOfImage;
    decompressor->src->bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

// Stops at the end of the data: a segment length that runs past it leaves the buffer empty,
// and the next read gets the end-of-image marker above.
void skipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = decompressor->src;
    const auto wanted = static_cast<unsigned long>(count);
    const std::size_t step = wanted < source->bytes_in_buffer ? static_cast<std::size_t>(wanted)
                                                              : source->bytes_in_buffer;
    source->next_input_byte += step;
    source->bytes_in_buffer -= step;
}

void termSource(j_decompress_ptr) {}

}  // namespace

void useResourceSource(j_decompress_ptr decompressor, ResourceBlock* block) {
    if (decompressor->src == nullptr) {
        void* storage =
            (*decompressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompressor),
                                              JPOOL_PERMANENT, sizeof(ResourceJpegSource));
        auto* created = static_cast<ResourceJpegSource*>(storage);
        created->manager.init_source = initSource;
        created->manager.fill_input_buffer = fillInputBuffer;
        created->manager.skip_input_data = skipInputData;
        created->manager.resync_to_restart = jpeg_resync_to_restart;
        created->manager.term_source = termSource;
        decompressor->src = &created->manager;
    }
    auto* source = reinterpret_cast<ResourceJpegSource*>(decompressor->src);
    source->manager.next_input_byte = block->data;
    source->manager.bytes_in_buffer = block->size;
    source->block = block;
}
