/*
 * Looks a name up in the overrides, then among the raw-data resources of the running executable,
 * and writes out only on success.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/resource_overrides.h"
#include "platform/resources.h"

namespace platform {

bool findResource(const char* name, ResourceBytes* out) {
    ResourceBytes found{};
    if (findResourceOverride(name, &found)) {
        if (found.data == nullptr || found.size == 0) return false;
        *out = found;
        return true;
    }
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (resource == nullptr) return false;
    const DWORD size = SizeofResource(module, resource);
    if (size == 0) return false;
    HGLOBAL loaded = LoadResource(module, resource);
    if (loaded == nullptr) return false;
    // LockResource takes no lock that would need releasing: the pointer leads into the loaded
    // module, and the executable stays loaded as long as the process runs.
    const void* data = LockResource(loaded);
    if (data == nullptr) return false;
    out->data = static_cast<const unsigned char*>(data);
    out->size = size;
    return true;
}

}  // namespace platform
