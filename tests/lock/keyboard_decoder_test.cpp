#include "lock/keyboard_decoder.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A keymap compiled by xkbcommon from RMLVO names and written out as text, as a compositor
// sends it; and the compositor's own state of it, which gives the modifier events.
struct Compositor {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::string keymapText;

    Compositor() = default;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor() {
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};

bool makeCompositor(Compositor& compositor, const char* layout, const char* variant,
                    const char* options) {
    compositor.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (compositor.context == nullptr) return false;
    const xkb_rule_names names = {"evdev", "pc105", layout, variant, options};
    compositor.keymap =
        xkb_keymap_new_from_names(compositor.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (compositor.keymap == nullptr) return false;
    compositor.state = xkb_state_new(compositor.keymap);
    char* text = xkb_keymap_get_as_string(compositor.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) return false;
    compositor.keymapText = text;
    std::free(text);
    return compositor.state != nullptr;
}

// Hands the compositor's keymap to the decoder with the terminating zero counted, as
// wl_keyboard's keymap event does.
bool sendKeymap(KeyboardDecoder& decoder, const Compositor& compositor) {
    return setKeymap(decoder, compositor.keymapText.c_str(), compositor.keymapText.size() + 1);
}

void sendModifiers(KeyboardDecoder& decoder, const Compositor& compositor) {
    updateModifiers(decoder, xkb_state_serialize_mods(compositor.state, XKB_STATE_MODS_DEPRESSED),
                    xkb_state_serialize_mods(compositor.state, XKB_STATE_MODS_LATCHED),
                    xkb_state_serialize_mods(compositor.state, XKB_STATE_MODS_LOCKED),
                    xkb_state_serialize_layout(compositor.state, XKB_STATE_LAYOUT_EFFECTIVE));
}

struct KeyEvent {
    std::uint32_t key;  // evdev
    bool pressed;
};

// As on the wire: the key event, then the modifiers event that key caused.
std::string typeKeys(KeyboardDecoder& decoder, Compositor& compositor,
                     const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& event : events) {
        DecodedKey decoded = decodeKey(decoder, event.key, event.pressed);
        text += decoded.utf8;
        wipeDecodedKey(decoded);
        for (char byte : decoded.utf8) EXPECT_EQ(byte, '\0');
        xkb_state_update_key(compositor.state, event.key + 8,
                             event.pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        sendModifiers(decoder, compositor);
    }
    return text;
}

std::vector<KeyEvent> tap(std::initializer_list<std::uint32_t> keys) {
    std::vector<KeyEvent> events;
    for (std::uint32_t key : keys) {
        events.push_back({key, true});
        events.push_back({key, false});
    }
    return events;
}

std::vector<KeyEvent> shifted(std::uint32_t key) {
    return {{KEY_LEFTSHIFT, true}, {key, true}, {key, false}, {KEY_LEFTSHIFT, false}};
}

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr const char* kLocale = "en_US.UTF-8";

struct LayoutCase {
    const char* name;
    const char* layout;
    const char* variant;
    const char* options;
    std::vector<KeyEvent> events;
    const char* text;
};

TEST(KeyboardDecoder, TypesThroughRealKeymaps) {
    const LayoutCase cases[] = {
        {"us letters", "us", "", "", tap({KEY_Z, KEY_Q}), "zq"},
        {"us shift", "us", "", "", shifted(KEY_A) + tap({KEY_1}) + shifted(KEY_1), "A1!"},
        {"de swaps y and z", "de", "", "", tap({KEY_Z, KEY_Y}), "yz"},
        {"de umlaut key", "de", "", "", tap({KEY_SEMICOLON}), "\xc3\xb6"},
        {"de dead acute", "de", "", "", tap({KEY_EQUAL, KEY_E}), "\xc3\xa9"},
        {"de dead circumflex", "de", "", "", tap({KEY_GRAVE, KEY_A}), "\xc3\xa2"},
        {"de dead acute, shifted letter", "de", "", "", tap({KEY_EQUAL}) + shifted(KEY_E),
         "\xc3\x89"},
        {"us(intl) dead acute", "us", "intl", "", tap({KEY_APOSTROPHE, KEY_E}), "\xc3\xa9"},
        {"us(intl) dead acute then space", "us", "intl", "", tap({KEY_APOSTROPHE, KEY_SPACE}), "'"},
        {"us(intl) dead diaeresis", "us", "intl", "", shifted(KEY_APOSTROPHE) + tap({KEY_U}),
         "\xc3\xbc"},
        {"compose key sequence", "us", "", "compose:ralt",
         tap({KEY_RIGHTALT, KEY_APOSTROPHE, KEY_A}), "\xc3\xa1"},
        {"compose key, three keys", "us", "", "compose:ralt", tap({KEY_RIGHTALT, KEY_O, KEY_E}),
         "\xc5\x93"},
        {"compose then plain keys", "us", "", "compose:ralt",
         tap({KEY_RIGHTALT, KEY_APOSTROPHE, KEY_A, KEY_B}),
         "\xc3\xa1"
         "b"},
        {"second group by the layout switch", "us,ru", "", "grp:caps_toggle",
         tap({KEY_A, KEY_CAPSLOCK, KEY_A, KEY_CAPSLOCK, KEY_A}),
         "a\xd1\x84"
         "a"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Compositor compositor;
        ASSERT_TRUE(makeCompositor(compositor, c.layout, c.variant, c.options));
        KeyboardDecoder decoder;
        ASSERT_TRUE(createKeyboardDecoder(decoder, kLocale));
        ASSERT_NE(decoder.composeState, nullptr);
        ASSERT_TRUE(sendKeymap(decoder, compositor));
        EXPECT_EQ(typeKeys(decoder, compositor, c.events), c.text);
    }
}

TEST(KeyboardDecoder, ReportsTheKeysTheEntryActsOn) {
    Compositor compositor;
    ASSERT_TRUE(makeCompositor(compositor, "us", "", ""));
    KeyboardDecoder decoder;
    ASSERT_TRUE(createKeyboardDecoder(decoder, kLocale));
    ASSERT_TRUE(sendKeymap(decoder, compositor));

    struct Expected {
        std::uint32_t key;
        std::uint32_t keysym;
    };
    for (const Expected& e :
         {Expected{KEY_BACKSPACE, XKB_KEY_BackSpace}, Expected{KEY_ESC, XKB_KEY_Escape},
          Expected{KEY_ENTER, XKB_KEY_Return}, Expected{KEY_KPENTER, XKB_KEY_KP_Enter}}) {
        EXPECT_EQ(decodeKey(decoder, e.key, true).keysym, e.keysym) << e.key;
    }
    EXPECT_EQ(decodeKey(decoder, KEY_A, false).keysym, XKB_KEY_NoSymbol);

    typeKeys(decoder, compositor, {{KEY_LEFTCTRL, true}});
    const DecodedKey ctrlU = decodeKey(decoder, KEY_U, true);
    EXPECT_TRUE(ctrlU.ctrl);
    EXPECT_EQ(ctrlU.keysym, XKB_KEY_u);
    typeKeys(decoder, compositor, {{KEY_U, false}, {KEY_LEFTCTRL, false}});
    EXPECT_FALSE(decodeKey(decoder, KEY_U, true).ctrl);
}

TEST(KeyboardDecoder, FollowsCapsLock) {
    Compositor compositor;
    ASSERT_TRUE(makeCompositor(compositor, "us", "", ""));
    KeyboardDecoder decoder;
    ASSERT_TRUE(createKeyboardDecoder(decoder, kLocale));
    ASSERT_TRUE(sendKeymap(decoder, compositor));
    EXPECT_FALSE(capsLockOn(decoder));
    EXPECT_EQ(typeKeys(decoder, compositor, tap({KEY_CAPSLOCK, KEY_A})), "A");
    EXPECT_TRUE(capsLockOn(decoder));
    EXPECT_TRUE(decodeKey(decoder, KEY_A, true).capsLock);
    typeKeys(decoder, compositor, tap({KEY_CAPSLOCK}));
    EXPECT_FALSE(capsLockOn(decoder));
}

// A new keyboard or a new keymap event may come at any moment: in the middle of a dead key,
// with Shift held by the old one.
TEST(KeyboardDecoder, TakesANewKeymapWhileInUse) {
    Compositor german;
    ASSERT_TRUE(makeCompositor(german, "de", "", ""));
    Compositor english;
    ASSERT_TRUE(makeCompositor(english, "us", "", ""));
    KeyboardDecoder decoder;
    ASSERT_TRUE(createKeyboardDecoder(decoder, kLocale));

    // Before any keymap a key gives nothing.
    EXPECT_EQ(decodeKey(decoder, KEY_A, true).keysym, XKB_KEY_NoSymbol);
    EXPECT_FALSE(capsLockOn(decoder));

    ASSERT_TRUE(sendKeymap(decoder, german));
    EXPECT_EQ(
        typeKeys(decoder, german, tap({KEY_EQUAL}) + std::vector<KeyEvent>{{KEY_LEFTSHIFT, true}}),
        "");
    ASSERT_TRUE(sendKeymap(decoder, english));
    // The new keymap's state starts with no modifiers and no half-typed sequence.
    EXPECT_EQ(typeKeys(decoder, english, tap({KEY_Z, KEY_E})), "ze");

    // A keymap that does not compile leaves the last good one.
    const char broken[] = "xkb_keymap { this is not a keymap };";
    EXPECT_FALSE(setKeymap(decoder, broken, sizeof broken));
    EXPECT_FALSE(setKeymap(decoder, nullptr, 0));
    EXPECT_EQ(typeKeys(decoder, english, tap({KEY_Z})), "z");

    // Back and forth many times, as a keyboard plugged in and out.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(sendKeymap(decoder, i % 2 == 0 ? german : english));
    }
    EXPECT_EQ(typeKeys(decoder, english, tap({KEY_Z})), "z");
}

TEST(KeyboardDecoder, FallsBackToTheCComposeTable) {
    Compositor compositor;
    ASSERT_TRUE(makeCompositor(compositor, "de", "", ""));
    KeyboardDecoder decoder;
    ASSERT_TRUE(createKeyboardDecoder(decoder, "xx_NOWHERE.UTF-8"));
    ASSERT_NE(decoder.composeState, nullptr);
    ASSERT_TRUE(sendKeymap(decoder, compositor));
    EXPECT_EQ(typeKeys(decoder, compositor, tap({KEY_EQUAL, KEY_E})), "\xc3\xa9");
}

}  // namespace
