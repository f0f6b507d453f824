/*
 * Checks how the saver's settings are read from and written to the registry, using the real keys
 * of the user who runs the tests. The reading tests store raw values of chosen types and sizes,
 * read them into a record filled with odd values, and compare both the fields that should change
 * and some that shouldn't. The last test writes through the code under test and looks at the raw
 * result. Two tests share the saver's own key, so they must not run at the same time for one user.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/win32/saver_settings.h"

namespace {

const char kSystemKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
const char kOwnKey[] = "Software\\Talvo\\Corrow Saver";

struct StoredValue {
    DWORD type;
    std::vector<BYTE> bytes;
};

// Lowest byte first, as the registry stores a REG_DWORD: 30 becomes 1E 00 00 00.
StoredValue dword(DWORD value) {
    return {REG_DWORD,
            {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
             static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)}};
}

// The terminating zero is stored too, so "12345678" takes nine bytes and "ab" three.
StoredValue text(const char* value) {
    const std::string s(value);
    std::vector<BYTE> bytes(s.begin(), s.end());
    bytes.push_back(0);
    return {REG_SZ, bytes};
}

StoredValue binary(std::vector<BYTE> bytes) {
    return {REG_BINARY, std::move(bytes)};
}

// Eight bytes with the low half first: qword(3, 1) is 03 00 00 00 01 00 00 00.
StoredValue qword(DWORD low, DWORD high) {
    StoredValue value = dword(low);
    value.type = REG_QWORD;
    for (const BYTE b : dword(high).bytes) value.bytes.push_back(b);
    return value;
}

// REG_NONE here means the value is not stored at all.
const StoredValue kMissing = {REG_NONE, {}};

// Creates the key when it is absent. A failed assertion leaves only this helper, and the calling
// test goes on.
void store(const char* keyName, const char* valueName, const StoredValue& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value.type == REG_NONE) {
        // The result is ignored because the value may already be absent.
        RegDeleteValueA(key, valueName);
    } else {
        ASSERT_EQ(RegSetValueExA(key, valueName, 0, value.type, value.bytes.data(),
                                 static_cast<DWORD>(value.bytes.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// A record whose every field differs from what reading could leave in it.
SaverSettings scribbled() {
    SaverSettings settings;
    settings.passwordDelay = 777;
    settings.mouseThreshold = -777;
    settings.checkingPassword = true;
    settings.useMirrors = 777;
    return settings;
}

struct SystemCase {
    const char* what;
    StoredValue delay;
    StoredValue threshold;
    DWORD expectedDelay;
    LONG expectedThreshold;
};

// The size decides, not the type: up to four bytes are taken and the rest filled with zeros, so 07
// 01 reads as 0x107 and an empty value as 0. Anything longer leaves the defaults, 15 and 50.
TEST(ReadSystemSettings, StoredValuesOfEveryShapeLeaveTheDefaultsOrReadAsFourBytes) {
    const SystemCase cases[] = {
        {"nothing stored", kMissing, kMissing, 15, 50},
        {"both stored", dword(30), dword(8), 30, 8},
        {"zero", dword(0), dword(0), 0, 0},
        {"a long string", text("a long delay"), text("twelve"), 15, 50},
        {"eight digits", text("12345678"), dword(50), 15, 50},
        {"five bytes", binary({1, 0, 0, 0, 0}), binary({9, 9, 9, 9, 9}), 15, 50},
        {"a short value", binary({0x07, 0x01}), binary({0x05}), 0x107, 5},
        {"an empty value reads as cleared", binary({}), binary({}), 0, 0},
        {"eight bytes", binary({1, 0, 0, 0, 0, 0, 0, 0}), binary({2, 0, 0, 0, 2, 0, 0, 0}), 15, 50},
        {"a quad word", qword(20, 0), qword(3, 1), 15, 50},
        {"the type is not looked at", binary({0x3c, 0, 0, 0}), text("ab"), 60, 0x6261},
        {"the top bit", dword(0xFFFFFFFFu), dword(0xFFFFFFFFu), 0xFFFFFFFFu, -1},
    };
    for (const SystemCase& c : cases) {
        store(kSystemKey, "Password Delay", c.delay);
        store(kSystemKey, "Mouse Threshold", c.threshold);
        // A fresh record for each case, so no result can carry over from the case before.
        SaverSettings settings = scribbled();
        readSystemSettings(settings);
        EXPECT_EQ(settings.passwordDelay, c.expectedDelay) << c.what;
        EXPECT_EQ(settings.mouseThreshold, c.expectedThreshold) << c.what;
        EXPECT_FALSE(settings.checkingPassword) << c.what;
        EXPECT_EQ(settings.useMirrors, 777u) << c.what;
    }
    store(kSystemKey, "Password Delay", kMissing);
    store(kSystemKey, "Mouse Threshold", kMissing);
}

// The same size rule with a default of 1. The quad word holds zero, so reading just its first four
// bytes would give 0 and fail.
TEST(ReadOwnSettings, UseMirrorsReadsAsFourBytesOrStaysOn) {
    const struct {
        const char* what;
        StoredValue stored;
        DWORD expected;
    } cases[] = {
        {"nothing stored", kMissing, 1},   {"off", dword(0), 0},
        {"any number", dword(5), 5},       {"a long string", text("false"), 1},
        {"a short value", binary({0}), 0}, {"an empty value", binary({}), 0},
        {"a quad word", qword(0, 0), 1},
    };
    for (const auto& c : cases) {
        store(kOwnKey, "UseMirrors", c.stored);
        SaverSettings settings = scribbled();
        readOwnSettings(settings);
        EXPECT_EQ(settings.useMirrors, c.expected) << c.what;
        EXPECT_EQ(settings.passwordDelay, 777u) << c.what;
    }
}

// The key is deleted first, so the pass with 0 has to create it and the pass with 1 overwrites a
// stored value.
TEST(WriteOwnSettings, CreatesTheKeyAndStoresAFourByteDword) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kOwnKey);
    for (DWORD value : {DWORD{0}, DWORD{1}}) {
        SaverSettings written;
        written.useMirrors = value;
        writeOwnSettings(written);

        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD type = REG_NONE;
        // Twice the expected size, so a value of up to eight bytes would still be read and then
        // fail the size check.
        BYTE bytes[8] = {};
        DWORD size = sizeof(bytes);
        ASSERT_EQ(RegQueryValueExA(key, "UseMirrors", nullptr, &type, bytes, &size), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(bytes[0], value);

        // Reading back compares all four bytes, where the check above sees only the lowest.
        SaverSettings read = scribbled();
        readOwnSettings(read);
        EXPECT_EQ(read.useMirrors, value);
    }
}

}  // namespace
