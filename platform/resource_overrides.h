#pragma once

#include <cstddef>

#include "platform/resources.h"

namespace platform {

// Resources that a test puts in front of the carried ones, looked up by name before them. An
// entry with a null data pointer hides the carried resource of that name. The table is not
// copied and must outlive its use; nullptr (or a count of 0) goes back to the carried set.
struct ResourceOverride {
    const char* name;
    ResourceBytes bytes;
};

void setResourceOverrides(const ResourceOverride* table, std::size_t count);

// True when an override names this resource; out then holds its bytes (which may be null).
bool findResourceOverride(const char* name, ResourceBytes* out);

}  // namespace platform
