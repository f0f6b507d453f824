#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lock/keyboard_decoder.h"
#include "lock/password_check.h"
#include "lock/password_entry.h"
#include "lock/prompt_overlay.h"
#include "lock/prompt_picture.h"

// The lock's password: what is typed (decoded with the compositor's keymap into locked memory),
// its check by PAM on the checker's thread, and the prompt that shows both, over every output.
struct PromptTexture {
    int scale = 0;
    PromptOverlay overlay;
    PromptView drawn;
    bool current = false;
};

struct LockPassword {
    PasswordEntry entry;
    KeyboardDecoder decoder;
    PasswordChecker checker;
    PromptState state = PromptState::Typing;
    bool capsLock = false;
    bool submitWaits = false;  // Return came while a check ran: check again once it is over
    bool accepted = false;
    // The prompt shows from the first input on, and fades after a while without any.
    bool promptShown = false;
    std::int64_t lastInputAt = 0;
    std::vector<PromptTexture> textures;  // one per buffer scale of the outputs
    PromptPicture picture;
};

// Locked memory for the entry, the key decoder and the checker's thread; false, with problem
// set, when any of them cannot be had: the lock is then not to be taken.
bool startLockPassword(LockPassword& password, std::string* problem);

// What the keyboard gives, in the order it gives it.
void passwordKeymap(LockPassword& password, const char* text, std::uint32_t size);
void passwordModifiers(LockPassword& password, std::uint32_t depressed, std::uint32_t latched,
                       std::uint32_t locked, std::uint32_t group);
void passwordKey(LockPassword& password, std::uint32_t key);

// Someone is there (a key, a button or a pointer move) at now, in microseconds.
void passwordInputSeen(LockPassword& password, std::int64_t now);

// Starts a check that Return asked for, once no other runs; takes the result of one that has
// ended. Says a refusal in one line on standard error (never what was typed).
void followPasswordCheck(LockPassword& password);

// Draws the prompt over a frame of a surface at that buffer scale, at its opacity now; the
// context is current on the surface.
void drawPasswordPrompt(LockPassword& password, int bufferWidth, int bufferHeight, int scale,
                        std::int64_t now);

// Whether a frame must be drawn for the prompt's sake (it is fading), so the loop does not
// rest on the compositor's frame callbacks alone. The kaleidoscope draws anyway; this is only
// for the timeout of the wait.
bool promptVisible(const LockPassword& password, std::int64_t now);

// The prompt's textures, in the context they were made in.
void releasePasswordPrompt(LockPassword& password);
