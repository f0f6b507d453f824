#pragma once

// libjpeg's interface; jpeglib.h wants FILE and size_t declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
