#pragma once

#include <cstddef>
#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

// Turns the compositor's key events into keysyms and text with xkbcommon: the keymap the
// compositor sends (wl_keyboard's keymap event, XKB_KEYMAP_FORMAT_TEXT_V1), the modifier and
// group state it sends, and the compose table of the user's locale for dead keys and compose
// sequences.
struct KeyboardDecoder {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* composeState = nullptr;

    KeyboardDecoder() = default;
    ~KeyboardDecoder();
    KeyboardDecoder(const KeyboardDecoder&) = delete;
    KeyboardDecoder& operator=(const KeyboardDecoder&) = delete;
};

// The locale whose compose table the user expects: LC_ALL, else LC_CTYPE, else LANG, else "C".
const char* composeLocale();

// Makes the xkbcommon context and loads the compose table of `locale` (composeLocale() for the
// user's), or of "C" where that locale has none. No keymap yet: keys decode to nothing until
// setKeymap. False when xkbcommon has no context to give.
bool createKeyboardDecoder(KeyboardDecoder& decoder, const char* locale);

// Takes a keymap in XKB's text format, `size` bytes (a terminating zero, as wl_keyboard sends
// it, may be counted or not). Safe at any time, also while keys are held: the new keymap and a
// fresh state replace the old ones together, and a half-typed compose sequence is dropped. On
// failure (a keymap xkbcommon cannot compile) the old keymap stays and false is returned.
bool setKeymap(KeyboardDecoder& decoder, const char* text, std::size_t size);

// The modifiers and group as wl_keyboard's modifiers event gives them.
void updateModifiers(KeyboardDecoder& decoder, std::uint32_t depressed, std::uint32_t latched,
                     std::uint32_t locked, std::uint32_t group);

struct DecodedKey {
    std::uint32_t keysym = 0;  // XKB_KEY_NoSymbol when the key gives nothing (yet)
    char utf8[32] = "";        // the text it types, zero-terminated; may be empty
    bool ctrl = false;         // Control held
    bool capsLock = false;     // Caps Lock on
};

// Decodes one key event: `key` is the raw evdev code, as wl_keyboard's key event gives it (the
// decoder adds XKB's offset of 8 itself). A release gives nothing. A dead key or a key within a
// compose sequence gives nothing until the sequence is complete, then the composed keysym and
// text (a sequence whose result is text alone gives XKB_KEY_NoSymbol with the text); a sequence
// that is cancelled gives nothing. The text is part of a password: wipeDecodedKey once used.
DecodedKey decodeKey(KeyboardDecoder& decoder, std::uint32_t key, bool pressed);

// Wipes a decoded key's text with explicit_bzero.
void wipeDecodedKey(DecodedKey& key);

// Whether Caps Lock is on, for the prompt's warning.
bool capsLockOn(const KeyboardDecoder& decoder);
