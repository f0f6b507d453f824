#include <cstring>

#include "host/win32/saver_settings.h"

namespace {

const char kSystemKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
const char kOwnKey[] = "Software\\Talvo\\Corrow Saver";

// Every stored value is 4 bytes. A longer value fails the query and leaves the field alone; the
// buffer starts cleared so that a shorter one reads as itself rather than as stack leftovers.
bool queryFourBytes(HKEY key, const char* name, DWORD& value) {
    BYTE buffer[4] = {0, 0, 0, 0};
    DWORD size = sizeof(buffer);
    if (RegQueryValueExA(key, name, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS) return false;
    value = static_cast<DWORD>(buffer[0]) | static_cast<DWORD>(buffer[1]) << 8 |
            static_cast<DWORD>(buffer[2]) << 16 | static_cast<DWORD>(buffer[3]) << 24;
    return true;
}

// Reading asks for reading only: a key that an administrator or a policy has left readable but
// not writable must still give its values.
bool openForReading(const char* name, HKEY& key) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, name, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
}

}  // namespace

void readSystemSettings(SaverSettings& settings) {
    settings.passwordDelay = 15;
    settings.mouseThreshold = 50;
    settings.checkingPassword = false;

    HKEY key = nullptr;
    if (!openForReading(kSystemKey, key)) return;
    DWORD value = 0;
    if (queryFourBytes(key, "Password Delay", value)) settings.passwordDelay = value;
    if (queryFourBytes(key, "Mouse Threshold", value)) {
        settings.mouseThreshold = static_cast<LONG>(value);
    }
    RegCloseKey(key);
}

void readOwnSettings(SaverSettings& settings) {
    settings.useMirrors = 1;

    HKEY key = nullptr;
    if (!openForReading(kOwnKey, key)) return;
    DWORD value = 0;
    if (queryFourBytes(key, "UseMirrors", value)) settings.useMirrors = value;
    RegCloseKey(key);
}

void writeOwnSettings(const SaverSettings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    BYTE bytes[sizeof(settings.useMirrors)];
    std::memcpy(bytes, &settings.useMirrors, sizeof(bytes));
    RegSetValueExA(key, "UseMirrors", 0, REG_DWORD, bytes, sizeof(bytes));
    RegCloseKey(key);
}
