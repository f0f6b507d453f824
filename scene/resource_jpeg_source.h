#pragma once

#include <cstdint>

#include "scene/jpeg.h"

// The bytes of one located and locked resource.
struct ResourceBlock {
    std::int32_t position;  // the source keeps its own cursor; nothing reads this
    std::uint32_t size;
    const unsigned char* data;  // belongs to the program's module; never freed
};

// libjpeg's source manager over a ResourceBlock: the whole resource is one input buffer.
struct ResourceJpegSource {
    jpeg_source_mgr manager;  // first, so that the library takes the record for its source
    ResourceBlock* block;
};

// Gives the decompressor a ResourceJpegSource, allocated from its permanent pool the first
// time, and aims it at block.
void useResourceSource(j_decompress_ptr decompressor, ResourceBlock* block);
