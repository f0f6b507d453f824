/*
 * Feeds keys one by one to a password entry and checks the text it holds, its character count and
 * the events it reports. Each case makes its entry with createPasswordEntry before the first key,
 * so nothing carries over between cases. Beyond the editing table, the tests read the entry's raw
 * memory to see that removed text is overwritten, type far past both size limits, and compare the
 * kernel's count of locked memory with the entry's capacity.
 */
#include "lock/password_entry.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Key {
    std::uint32_t keysym;
    const char* utf8;
    bool ctrl;
};

// The keysym is the same 0x20 whatever the text, so these cases hold only while the entry takes
// characters from the UTF-8 text and not from the keysym.
Key typed(const char* text) {
    return {0x20, text, false};
}
// The editing keys carry control characters as their text, so the cases that use them also show
// that these bytes do not end up in the entry.
const Key kBackSpace = {XKB_KEY_BackSpace, "\b", false};
const Key kEscape = {XKB_KEY_Escape, "\x1b", false};
const Key kCtrlU = {XKB_KEY_u, "\x15", true};
const Key kReturn = {XKB_KEY_Return, "\r", false};
const Key kKeypadEnter = {XKB_KEY_KP_Enter, "\r", false};

struct EditCase {
    const char* name;
    std::vector<Key> keys;
    std::string text;
    // Counts code points, not bytes or keys: the single key that types "a\xcc\x81" adds two, and
    // one backspace then leaves "a".
    std::size_t characters;
    EntryEvent lastEvent;
};

// Takes the length from entry.bytes and not from the terminator, so a stray zero byte inside the
// text would fail the comparison instead of cutting the string short.
std::string entryString(const PasswordEntry& entry) {
    return std::string(entryText(entry), entry.bytes);
}

TEST(PasswordEntry, EditsAsTheTableSays) {
    // A backspace removes one whole code point: "a" and a two-byte character make three bytes, and
    // one backspace leaves one. Input that is not valid UTF-8 is dropped whole.
    const EditCase cases[] = {
        {"ascii", {typed("a"), typed("b")}, "ab", 2, EntryEvent::Changed},
        {"two-byte backspace",
         {typed("a"), typed("\xc3\xa9"), kBackSpace},
         "a",
         1,
         EntryEvent::Changed},
        {"three-byte backspace",
         {typed("\xe2\x82\xac"), typed("x"), kBackSpace, kBackSpace},
         "",
         0,
         EntryEvent::Changed},
        {"four-byte backspace",
         {typed("z"), typed("\xf0\x9f\x94\x91"), kBackSpace},
         "z",
         1,
         EntryEvent::Changed},
        {"backspace on empty", {kBackSpace}, "", 0, EntryEvent::None},
        {"escape clears", {typed("a"), typed("\xc3\xbc"), kEscape}, "", 0, EntryEvent::Cleared},
        {"ctrl+u clears", {typed("a"), typed("b"), kCtrlU}, "", 0, EntryEvent::Cleared},
        {"ctrl+U clears", {typed("a"), {XKB_KEY_U, "\x15", true}}, "", 0, EntryEvent::Cleared},
        {"ctrl+c adds nothing", {typed("a"), {XKB_KEY_c, "c", true}}, "a", 1, EntryEvent::None},
        {"return submits", {typed("p"), kReturn}, "p", 1, EntryEvent::Submit},
        {"keypad enter submits", {typed("p"), kKeypadEnter}, "p", 1, EntryEvent::Submit},
        {"empty submits", {kReturn}, "", 0, EntryEvent::Submit},
        {"control text ignored",
         {typed("a"), {XKB_KEY_Tab, "\t", false}},
         "a",
         1,
         EntryEvent::None},
        {"delete character ignored", {{XKB_KEY_Delete, "\x7f", false}}, "", 0, EntryEvent::None},
        {"no text ignored", {typed("a"), {XKB_KEY_Shift_L, "", false}}, "a", 1, EntryEvent::None},
        {"null text ignored", {{XKB_KEY_Shift_L, nullptr, false}}, "", 0, EntryEvent::None},
        {"broken utf-8 ignored", {typed("\xc3"), typed("\xe2\x82")}, "", 0, EntryEvent::None},
        {"overlong utf-8 ignored", {typed("\xc0\xaf")}, "", 0, EntryEvent::None},
        {"surrogate ignored", {typed("\xed\xa0\x80")}, "", 0, EntryEvent::None},
        {"composed text of two characters",
         {typed("a\xcc\x81"), kBackSpace},
         "a",
         1,
         EntryEvent::Changed},
        {"typing after clear", {typed("a"), kEscape, typed("b")}, "b", 1, EntryEvent::Changed},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordEntry entry;
        ASSERT_TRUE(createPasswordEntry(entry));
        EntryEvent last = EntryEvent::None;
        // Only the last key's event is kept. What earlier keys did shows in the text and the
        // character count.
        for (const Key& key : c.keys) last = entryKey(entry, key.keysym, key.utf8, key.ctrl);
        EXPECT_EQ(entryString(entry), c.text);
        EXPECT_EQ(entryCharacters(entry), c.characters);
        EXPECT_EQ(last, c.lastEvent);
        // The terminator sits just past the counted bytes, also when the entry is empty.
        EXPECT_EQ(entryText(entry)[entry.bytes], '\0');
    }
}

TEST(PasswordEntry, ClearingWipesEveryByteItHeld) {
    PasswordEntry entry;
    ASSERT_TRUE(createPasswordEntry(entry));
    for (const char* text : {"s", "\xc3\xa9", "c", "r", "t"}) entryKey(entry, 0x20, text, false);
    // The five characters take six bytes, as the second needs two. The backspace leaves five, so
    // the loop below starts at the byte that held "t".
    entryKey(entry, XKB_KEY_BackSpace, "", false);
    // The deleted character's bytes are gone, not just cut off by the length.
    for (std::size_t i = entry.bytes; i < 16; ++i) EXPECT_EQ(entry.memory.bytes[i], '\0') << i;
    entryKey(entry, XKB_KEY_Escape, "", false);
    // Runs over the whole capacity, since bytes past the current length may have held text before.
    for (std::size_t i = 0; i < entry.memory.capacity; ++i) {
        ASSERT_EQ(entry.memory.bytes[i], '\0') << i;
    }
}

// Ten thousand characters typed: the entry takes what it can hold and stays whole.
TEST(PasswordEntry, StopsTakingCharactersAtItsCapacity) {
    // Two limits apply and the first one reached stops the typing. One-byte and two-byte
    // characters reach the character limit; four-byte ones run out of bytes first, at a quarter of
    // the byte limit.
    struct CapacityCase {
        const char* character;
        std::size_t expectedCharacters;
    };
    const CapacityCase cases[] = {
        {"x", kPasswordCharacterLimit},
        {"\xc3\xa9", kPasswordCharacterLimit},
        {"\xf0\x9f\x94\x91", kPasswordByteLimit / 4},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.character);
        PasswordEntry entry;
        ASSERT_TRUE(createPasswordEntry(entry));
        for (int i = 0; i < 10000; ++i) entryKey(entry, 0x20, c.character, false);
        EXPECT_EQ(entryCharacters(entry), c.expectedCharacters);
        EXPECT_LE(entry.bytes, kPasswordByteLimit);
        // An exact multiple of the character's size means that no character was stored in part.
        EXPECT_EQ(entry.bytes, c.expectedCharacters * std::string(c.character).size());
        // A full entry answers None, which tells the caller that nothing changed.
        EXPECT_EQ(entryKey(entry, 0x20, c.character, false), EntryEvent::None);
        // Still editable: a deletion makes room for one more.
        EXPECT_EQ(entryKey(entry, XKB_KEY_BackSpace, "", false), EntryEvent::Changed);
        EXPECT_EQ(entryKey(entry, 0x20, c.character, false), EntryEvent::Changed);
        EXPECT_EQ(entryKey(entry, XKB_KEY_Return, "\r", false), EntryEvent::Submit);
    }
}

TEST(PasswordEntry, LivesInLockedMemory) {
    PasswordEntry entry;
    ASSERT_TRUE(createPasswordEntry(entry));
    ASSERT_NE(entry.memory.bytes, nullptr);
    // Strictly greater, because the terminator needs a byte beyond the longest text.
    EXPECT_GT(entry.memory.capacity, kPasswordByteLimit);
    // mincore would say resident, not locked: /proc's own count of locked memory does.
    FILE* status = std::fopen("/proc/self/status", "r");
    ASSERT_NE(status, nullptr);
    char line[256];
    // Stays negative if the line is not found, which makes the last check fail.
    long lockedKb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmLck: %ld kB", &lockedKb) == 1) break;
    }
    std::fclose(status);
    // VmLck is a total for the whole process in kilobytes, so other locked memory may raise it;
    // hence a lower bound and not equality.
    EXPECT_GE(lockedKb * 1024, static_cast<long>(entry.memory.capacity));
}

}  // namespace
