#pragma once

// libjpeg's interface; jpeglib.h wants FILE and size_t declared before it.
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
