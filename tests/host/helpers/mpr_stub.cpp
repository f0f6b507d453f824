// A stand-in for the system's MPR.DLL that records how PwdChangePasswordA was called. Built
// once more without the entry, for the saver's behaviour when the system lacks it.
#include <windows.h>

#include <cstdio>

#include "tests/host/helpers/stub_log.h"

#ifndef VORLANE_STUB_WITHOUT_ENTRY
extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR registryKey, HWND window, DWORD reserved1, DWORD reserved2) {
    char line[1024];
    std::snprintf(line, sizeof(line), "PwdChangePasswordA key=%s window=%llu reserved=%lu,%lu %s",
                  registryKey == nullptr ? "(null)" : registryKey,
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), reserved1,
                  reserved2,
                  ownModulePath(reinterpret_cast<const void*>(&PwdChangePasswordA)).c_str());
    appendLogLine(line);
    return 0;
}
#else
// Logs its loading, so a test can tell a missing entry from a missing library.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        appendLogLine("loaded " + ownModulePath(reinterpret_cast<const void*>(&DllMain)));
    }
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD WINAPI PwdGetPasswordStatusA(LPCSTR, DWORD, LPVOID) {
    appendLogLine("PwdGetPasswordStatusA");
    return 0;
}
#endif
