/*
 * Borrows a table of overrides and searches it in order by exact name, so the first of two equal
 * names wins.
 */
#include "platform/resource_overrides.h"

#include <cstring>

namespace platform {

namespace {
const ResourceOverride* overrideTable = nullptr;
std::size_t overrideCount = 0;
}  // namespace

void setResourceOverrides(const ResourceOverride* table, std::size_t count) {
    overrideTable = table;
    // A null table forces the count to 0, which keeps the search loop from dereferencing it.
    overrideCount = table != nullptr ? count : 0;
}

bool findResourceOverride(const char* name, ResourceBytes* out) {
    for (std::size_t i = 0; i < overrideCount; ++i) {
        if (std::strcmp(overrideTable[i].name, name) == 0) {
            *out = overrideTable[i].bytes;
            return true;
        }
    }
    return false;
}

}  // namespace platform
