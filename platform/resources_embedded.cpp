/*
 * Serves resources linked into the program as byte ranges, after the overrides have had the first
 * say. A failed lookup leaves out untouched, so callers must check the result before reading it.
 */
#include <cstring>

#include "platform/resource_overrides.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"

extern "C" {
// Each end symbol marks the address one past the last byte, so end minus start is the size.
extern const unsigned char vorlane_cereal_rgb_start[];
extern const unsigned char vorlane_cereal_rgb_end[];
extern const unsigned char vorlane_cereal_mask_start[];
extern const unsigned char vorlane_cereal_mask_end[];
}

namespace platform {

namespace {

struct EmbeddedResource {
    const char* name;
    const unsigned char* start;
    const unsigned char* end;
};

const EmbeddedResource embeddedResources[] = {
    {RESOURCE_NAME(IDR_ATLAS_PICTURE), vorlane_cereal_rgb_start, vorlane_cereal_rgb_end},
    {RESOURCE_NAME(IDR_ATLAS_MASK), vorlane_cereal_mask_start, vorlane_cereal_mask_end},
};

}  // namespace

bool findResource(const char* name, ResourceBytes* out) {
    ResourceBytes found{};
    if (findResourceOverride(name, &found)) {
        // An override without bytes ends the lookup here rather than falling through to the table,
        // so the carried resource of that name stays hidden.
        if (found.data == nullptr || found.size == 0) return false;
        *out = found;
        return true;
    }
    for (const EmbeddedResource& resource : embeddedResources) {
        if (std::strcmp(resource.name, name) != 0) continue;
        const auto size = static_cast<std::size_t>(resource.end - resource.start);
        if (size == 0) return false;
        out->data = resource.start;
        out->size = size;
        return true;
    }
    return false;
}

}  // namespace platform
