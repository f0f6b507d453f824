#pragma once

#include <csetjmp>

#include "scene/jpeg.h"

// The error manager of one atlas load: the library's own, with error_exit replaced by
// trapErrorExit, immediately followed by the jump buffer of the load's recovery point.
struct JpegErrorTrap {
    jpeg_error_mgr manager;  // first: the decompressor's err points at it
    std::jmp_buf jumpBuffer;
};

// The library's fatal-error exit: writes the library's message to the standard error stream,
// then jumps to the load's recovery point. Never returns.
[[noreturn]] void trapErrorExit(j_common_ptr decompressor);
