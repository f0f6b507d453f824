/*
 * Turns evdev key codes into keysyms and UTF-8 text with xkbcommon, including dead keys and
 * compose sequences. The decoder needs createKeyboardDecoder first, then setKeymap; until a keymap
 * is set, decodeKey gives an empty result. Modifiers are not worked out from the key presses but
 * come in through updateModifiers, so that must run before the keys they affect. A compose
 * sequence is carried in the decoder from one press to the next.
 */
#include "lock/keyboard_decoder.h"

#include <string.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace {

// evdev key codes are XKB's less 8, as the Linux keycodes of XKB's "evdev" rules.
constexpr std::uint32_t kEvdevOffset = 8;

// Falls back to the "C" locale's table when the locale has none; the result can still be null.
xkb_compose_table* composeTableFor(xkb_context* context, const char* locale) {
    xkb_compose_table* table =
        xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (table == nullptr) {
        table = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    }
    return table;
}

// Compared with zero because xkbcommon answers -1 when the keymap has no such modifier.
bool modifierActive(xkb_state* state, const char* name, xkb_state_component component) {
    return state != nullptr && xkb_state_mod_name_is_active(state, name, component) > 0;
}

}  // namespace

// The unref calls accept null, so a decoder that was only partly set up can be destroyed too.
KeyboardDecoder::~KeyboardDecoder() {
    xkb_compose_state_unref(composeState);
    xkb_compose_table_unref(composeTable);
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

// Follows the usual locale precedence, and an empty variable counts as unset: with LC_ALL empty
// and LANG=de_DE.UTF-8, LANG decides if LC_CTYPE is unset.
const char* composeLocale() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "C";
}

bool createKeyboardDecoder(KeyboardDecoder& decoder, const char* locale) {
    decoder.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (decoder.context == nullptr) return false;
    // Without a compose table keys still type; only dead keys and compose sequences do not.
    decoder.composeTable = composeTableFor(decoder.context, locale != nullptr ? locale : "C");
    if (decoder.composeTable != nullptr) {
        decoder.composeState =
            xkb_compose_state_new(decoder.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    return true;
}

bool setKeymap(KeyboardDecoder& decoder, const char* text, std::size_t size) {
    if (decoder.context == nullptr || text == nullptr) return false;
    // The text may end in a NUL before size, which must not reach the parser; without one, size is
    // the limit.
    const std::size_t length = strnlen(text, size);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        decoder.context, text, length, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) return false;
    // The new keymap and state are both complete before the old ones are released, so a failure
    // leaves the decoder working as before.
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return false;
    }
    xkb_state_unref(decoder.state);
    xkb_keymap_unref(decoder.keymap);
    decoder.keymap = keymap;
    decoder.state = state;
    // Drops a half-typed sequence, whose first keys came from the old keymap.
    if (decoder.composeState != nullptr) xkb_compose_state_reset(decoder.composeState);
    return true;
}

void updateModifiers(KeyboardDecoder& decoder, std::uint32_t depressed, std::uint32_t latched,
                     std::uint32_t locked, std::uint32_t group) {
    if (decoder.state == nullptr) return;
    // The masks replace the earlier ones outright. The group goes in as the locked layout, with
    // the depressed and latched layouts at zero.
    xkb_state_update_mask(decoder.state, depressed, latched, locked, 0, 0, group);
}

DecodedKey decodeKey(KeyboardDecoder& decoder, std::uint32_t key, bool pressed) {
    DecodedKey decoded;
    if (decoder.state == nullptr) return decoded;
    decoded.ctrl = modifierActive(decoder.state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE);
    decoded.capsLock = capsLockOn(decoder);
    // A release reports only the modifiers; fed to the compose state, it would enter each key
    // twice.
    if (!pressed) return decoded;

    const xkb_keycode_t code = key + kEvdevOffset;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(decoder.state, code);
    if (keysym == XKB_KEY_NoSymbol) return decoded;

    // Modifier keysyms are ignored by the feed, so pressing Shift in the middle of a sequence does
    // not break it.
    if (decoder.composeState != nullptr &&
        xkb_compose_state_feed(decoder.composeState, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(decoder.composeState)) {
            case XKB_COMPOSE_COMPOSING:
                return decoded;
            case XKB_COMPOSE_CANCELLED:
                // The key that breaks a sequence is swallowed along with it.
                xkb_compose_state_reset(decoder.composeState);
                return decoded;
            case XKB_COMPOSE_COMPOSED:
                // Read before the reset, which discards the result. A dead acute followed by e
                // gives é here.
                decoded.keysym = xkb_compose_state_get_one_sym(decoder.composeState);
                xkb_compose_state_get_utf8(decoder.composeState, decoded.utf8, sizeof decoded.utf8);
                xkb_compose_state_reset(decoder.composeState);
                return decoded;
            case XKB_COMPOSE_NOTHING:
                break;
        }
    }
    decoded.keysym = keysym;
    xkb_state_key_get_utf8(decoder.state, code, decoded.utf8, sizeof decoded.utf8);
    return decoded;
}

// Asks for the locked state, so holding the key down is not enough to count.
bool capsLockOn(const KeyboardDecoder& decoder) {
    return modifierActive(decoder.state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED);
}

void wipeDecodedKey(DecodedKey& key) {
    // A plain memset could be optimised away as a dead store, leaving the typed text in memory.
    explicit_bzero(key.utf8, sizeof key.utf8);
    key.keysym = 0;
}
