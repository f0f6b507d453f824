#pragma once

#include <cstddef>
#include <cstdint>

#include "lock/secret_memory.h"

// What the user has typed at the lock's prompt, as UTF-8 in secret memory. It is never copied
// into a std::string or any other heap memory; the only copy made is the password checker's, in
// secret memory of its own.
constexpr std::size_t kPasswordCharacterLimit = 1024;
constexpr std::size_t kPasswordByteLimit = 4095;  // and a terminating zero: one 4 KiB page

struct PasswordEntry {
    SecretMemory memory;
    std::size_t bytes = 0;       // the text's length in bytes, without the terminating zero
    std::size_t characters = 0;  // the number of UTF-8 characters in it
};

// Gets the entry its locked memory, empty. False when no locked memory can be had: the caller
// must then refuse to lock, with one line saying so.
bool createPasswordEntry(PasswordEntry& entry);

enum class EntryEvent {
    None,     // nothing changed (a key that edits nothing, or the entry is full)
    Changed,  // a character added or deleted
    Submit,   // Return or keypad Enter: check what has been typed (it may be empty)
    Cleared,  // Escape or Ctrl+U: everything typed was wiped
};

// Applies one key press as the keyboard decoder gave it: `keysym` an XKB keysym, `utf8` the text
// it types (may be empty or null), `ctrl` whether Control is held. Printable text is appended
// (Control held adds nothing), BackSpace deletes the last character (all of its bytes), Escape
// and Ctrl+U clear, Return and KP_Enter submit. Text beyond kPasswordCharacterLimit characters or
// kPasswordByteLimit bytes is not taken; text that is not whole, valid UTF-8 is not taken either.
EntryEvent entryKey(PasswordEntry& entry, std::uint32_t keysym, const char* utf8, bool ctrl);

// How many characters have been typed: the prompt shows one dot for each.
std::size_t entryCharacters(const PasswordEntry& entry);

// The typed text, zero-terminated, for the password checker alone.
const char* entryText(const PasswordEntry& entry);

// Wipes everything typed.
void clearEntry(PasswordEntry& entry);
