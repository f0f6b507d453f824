#include "lock/password_entry.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>

namespace {

// The length of the one whole UTF-8 character `text` starts with (at most `size` bytes are
// looked at), or 0 when it does not start with one, or when it is a control character.
std::size_t printableCharacterLength(const unsigned char* text, std::size_t size) {
    if (size == 0) return 0;
    const unsigned char lead = text[0];
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (length > size) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (text[i] & 0x3Fu);
    }
    static const std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return 0;
    return length;
}

EntryEvent appendText(PasswordEntry& entry, const char* utf8) {
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    const std::size_t size = std::strlen(utf8);
    // The whole key's text, or none of it: a compose sequence may give more than one character.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = printableCharacterLength(text + at, size - at);
        if (length == 0) return EntryEvent::None;
        at += length;
        ++characters;
    }
    if (characters == 0 || entry.memory.bytes == nullptr) return EntryEvent::None;
    if (entry.characters + characters > kPasswordCharacterLimit) return EntryEvent::None;
    if (entry.bytes + size > kPasswordByteLimit) return EntryEvent::None;
    std::memcpy(entry.memory.bytes + entry.bytes, utf8, size);
    entry.bytes += size;
    entry.memory.bytes[entry.bytes] = '\0';
    entry.characters += characters;
    return EntryEvent::Changed;
}

EntryEvent deleteLastCharacter(PasswordEntry& entry) {
    if (entry.bytes == 0) return EntryEvent::None;
    std::size_t start = entry.bytes - 1;
    while (start > 0 && (static_cast<unsigned char>(entry.memory.bytes[start]) & 0xC0) == 0x80)
        --start;
    explicit_bzero(entry.memory.bytes + start, entry.bytes - start);
    entry.bytes = start;
    --entry.characters;
    return EntryEvent::Changed;
}

}  // namespace

bool createPasswordEntry(PasswordEntry& entry) {
    entry.bytes = 0;
    entry.characters = 0;
    return allocateSecretMemory(entry.memory, kPasswordByteLimit + 1);
}

EntryEvent entryKey(PasswordEntry& entry, std::uint32_t keysym, const char* utf8, bool ctrl) {
    switch (keysym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
            return EntryEvent::Submit;
        case XKB_KEY_Escape:
            clearEntry(entry);
            return EntryEvent::Cleared;
        case XKB_KEY_BackSpace:
            return deleteLastCharacter(entry);
        default:
            break;
    }
    if (ctrl) {
        if (keysym == XKB_KEY_u || keysym == XKB_KEY_U) {
            clearEntry(entry);
            return EntryEvent::Cleared;
        }
        return EntryEvent::None;
    }
    if (utf8 == nullptr || utf8[0] == '\0') return EntryEvent::None;
    return appendText(entry, utf8);
}

std::size_t entryCharacters(const PasswordEntry& entry) {
    return entry.characters;
}

const char* entryText(const PasswordEntry& entry) {
    return entry.memory.bytes != nullptr ? entry.memory.bytes : "";
}

void clearEntry(PasswordEntry& entry) {
    wipeSecretMemory(entry.memory);
    entry.bytes = 0;
    entry.characters = 0;
}
