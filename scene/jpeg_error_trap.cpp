/*
 * Prints libjpeg's fatal message, then jumps back to the recovery point.
 */
#include "scene/jpeg_error_trap.h"

void trapErrorExit(j_common_ptr decompressor) {
    (*decompressor->err->output_message)(decompressor);
    auto* trap = reinterpret_cast<JpegErrorTrap*>(decompressor->err);
    std::longjmp(trap->jumpBuffer, 1);
}
