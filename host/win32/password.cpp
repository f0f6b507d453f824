#include "host/win32/password.h"

#include <cstring>

namespace {

using VerifyScreenSavePwdEntry = BOOL(WINAPI*)(HWND);
using PwdChangePasswordEntry = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

// A bare name would also be searched for in the program's own folder and in the current
// folder, so a library planted there would run inside the saver.
HMODULE loadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT directoryLength = GetSystemDirectoryA(path, MAX_PATH);
    const std::size_t nameLength = std::strlen(name);
    if (directoryLength == 0 || directoryLength + 1 + nameLength >= MAX_PATH) return nullptr;
    std::size_t end = directoryLength;
    if (path[end - 1] != '\\') path[end++] = '\\';
    std::memcpy(path + end, name, nameLength + 1);
    return LoadLibraryA(path);
}

template <typename Entry>
Entry findEntry(HMODULE library, const char* name) {
    // Through void (*)(), which converts to any function type without a cast warning.
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

}  // namespace

bool verifyPassword(HWND window) {
    OSVERSIONINFOA version;
    static_assert(sizeof(version) == 148, "the version record the system expects");
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return true;

    HMODULE library = loadSystemLibrary("PASSWORD.CPL");
    if (library == nullptr) return true;
    const auto verify = findEntry<VerifyScreenSavePwdEntry>(library, "VerifyScreenSavePwd");
    if (verify == nullptr) {
        FreeLibrary(library);
        return true;
    }
    const BOOL result = verify(window);
    FreeLibrary(library);
    return result != FALSE;
}

void changePassword(HWND parent) {
    HMODULE library = loadSystemLibrary("MPR.DLL");
    if (library == nullptr) return;
    const auto change = findEntry<PwdChangePasswordEntry>(library, "PwdChangePasswordA");
    if (change != nullptr) change("SCRSAVE", parent, 0, 0);
    FreeLibrary(library);
}
