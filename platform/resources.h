#pragma once

#include <cstddef>

// The data files that travel inside the program (the card atlas JPEGs). On Windows they are
// RT_RCDATA resources of the program's module; elsewhere they are embedded at build time.
namespace platform {

struct ResourceBytes {
    const unsigned char* data;  // valid for the life of the process, never freed
    std::size_t size;
};

// Finds the carried resource with this name; false when it is missing or empty.
bool findResource(const char* name, ResourceBytes* out);

}  // namespace platform
