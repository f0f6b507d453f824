/*
 * Small file-based log shared by the test libraries. Both log functions look up VORLANE_STUB_LOG
 * afresh and open and close the file on each call, so the count survives when a library is
 * unloaded and loaded again.
 */
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// The test libraries report each call by appending one line to the file named by
// VORLANE_STUB_LOG, which the end-to-end scripts read back.

inline std::string environmentValue(const char* name) {
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    // A value of 1024 characters or more makes the call return the size it needs, so it reads as
    // unset, not cut short.
    if (length == 0 || length >= sizeof(value)) return std::string();
    return std::string(value, length);
}

inline std::string ownModulePath(const void* anyAddressInModule) {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        static_cast<const char*>(anyAddressInModule), &module);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

// An unset log path or a file that can't be opened counts as 0 lines, so the first call gets index
// 0.
inline int loggedLineCount() {
    const std::string logPath = environmentValue("VORLANE_STUB_LOG");
    std::FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "r");
    if (log == nullptr) return 0;
    int lines = 0;
    for (int c = std::fgetc(log); c != EOF; c = std::fgetc(log)) {
        if (c == '\n') ++lines;
    }
    std::fclose(log);
    return lines;
}

inline void appendLogLine(const std::string& line) {
    const std::string logPath = environmentValue("VORLANE_STUB_LOG");
    std::FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "a");
    if (log == nullptr) return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
}
