/*
 * Turns keys into edits of the entry, hands the entry to the checker on Return and brings the
 * outcome back as the prompt's state. A Return either begins a check or, while one runs, leaves a
 * mark that followPasswordCheck acts on later, so that function has to be called repeatedly.
 * Drawing only reads the state and repaints a texture when what it shows has changed.
 * startLockPassword has to succeed before keys are passed in.
 */
#include "host/wayland/lock_password.h"

#include <cstdio>

#include "lock/prompt_fade.h"

namespace {

// Both times are in microseconds: 1000000 and 3500000 give 2.5 seconds.
double secondsBetween(std::int64_t earlier, std::int64_t later) {
    return static_cast<double>(later - earlier) * 1e-6;
}

// The reference points into the vector, so a later call that adds a scale can invalidate it. A new
// texture starts with current false, which makes its first draw paint it.
PromptTexture& textureFor(LockPassword& password, int scale) {
    for (PromptTexture& texture : password.textures) {
        if (texture.scale == scale) return texture;
    }
    password.textures.push_back(PromptTexture());
    password.textures.back().scale = scale;
    return password.textures.back();
}

bool sameView(const PromptView& a, const PromptView& b) {
    return a.dots == b.dots && a.state == b.state && a.capsLock == b.capsLock;
}

// When the checker does not begin, the state and submitWaits stay as they were, so a waiting
// Return is tried again at the next followPasswordCheck.
void beginCheck(LockPassword& password) {
    if (!beginPasswordCheck(password.checker, password.entry)) return;
    password.submitWaits = false;
    password.state = PromptState::Verifying;
}

}  // namespace

// Stops at the first part that cannot be had; those made before it stay in password.
bool startLockPassword(LockPassword& password, std::string* problem) {
    if (!createPasswordEntry(password.entry)) {
        *problem = "cannot lock memory for the password (RLIMIT_MEMLOCK), so it does not lock";
        return false;
    }
    if (!createKeyboardDecoder(password.decoder, composeLocale())) {
        *problem = "xkbcommon cannot read keys, so it does not lock";
        return false;
    }
    std::string error;
    if (!createPasswordChecker(password.checker, kPamService, nullptr, &error)) {
        *problem = error + ", so it does not lock";
        return false;
    }
    return true;
}

void passwordKeymap(LockPassword& password, const char* text, std::uint32_t size) {
    setKeymap(password.decoder, text, size);
}

void passwordModifiers(LockPassword& password, std::uint32_t depressed, std::uint32_t latched,
                       std::uint32_t locked, std::uint32_t group) {
    updateModifiers(password.decoder, depressed, latched, locked, group);
    // Read after the update, since the new modifiers decide it.
    password.capsLock = capsLockOn(password.decoder);
}

void passwordKey(LockPassword& password, std::uint32_t key) {
    DecodedKey decoded = decodeKey(password.decoder, key, true);
    const EntryEvent event = entryKey(password.entry, decoded.keysym, decoded.utf8, decoded.ctrl);
    password.capsLock = decoded.capsLock;
    // Wiped as soon as the entry and capsLock have been taken from it, ahead of the switch, so no
    // branch can leave the typed character behind.
    wipeDecodedKey(decoded);
    switch (event) {
        case EntryEvent::None:
            break;
        case EntryEvent::Changed:
        case EntryEvent::Cleared:
            // Typing during a check leaves Verifying on the prompt; after a refusal or an error,
            // the first edit takes that message away.
            if (password.state != PromptState::Verifying) password.state = PromptState::Typing;
            break;
        case EntryEvent::Submit:
            // One check at a time: a Return typed meanwhile waits for the one that runs, and
            // what was typed since stays for it.
            if (passwordCheckPending(password.checker)) {
                // A flag, not a count: three Returns during one check lead to one further check.
                password.submitWaits = true;
            } else {
                beginCheck(password);
            }
            break;
    }
}

void passwordInputSeen(LockPassword& password, std::int64_t now) {
    password.promptShown = true;
    password.lastInputAt = now;
}

void followPasswordCheck(LockPassword& password) {
    CheckResult result = CheckResult::Error;
    if (passwordCheckPending(password.checker) &&
        takePasswordCheckResult(password.checker, &result)) {
        switch (result) {
            case CheckResult::Accepted:
                password.accepted = true;
                // Leaves before the waiting Return is looked at, so no new check begins once the
                // password is accepted.
                return;
            case CheckResult::Refused:
                password.state = PromptState::WrongPassword;
                std::fputs("vorlane-wayland: the password was refused\n", stderr);
                break;
            case CheckResult::Error:
                password.state = PromptState::CheckFailed;
                std::fputs("vorlane-wayland: PAM could not check the password\n", stderr);
                break;
        }
    }
    // After a refusal this can turn WrongPassword into Verifying within the same call.
    if (password.submitWaits && !passwordCheckPending(password.checker)) beginCheck(password);
}

bool promptVisible(const LockPassword& password, std::int64_t now) {
    // promptShown is tested because lastInputAt starts at 0, which is no time of a real input.
    return password.promptShown && promptOpacity(secondsBetween(password.lastInputAt, now)) > 0.0f;
}

void drawPasswordPrompt(LockPassword& password, int bufferWidth, int bufferHeight, int scale,
                        std::int64_t now) {
    if (!promptVisible(password, now)) return;
    PromptView view;
    view.dots = entryCharacters(password.entry);
    view.state = password.state;
    view.capsLock = password.capsLock;
    PromptTexture& texture = textureFor(password, scale);
    // Opacity is no part of the view, so a fading prompt reuses its texture and is only blended
    // differently.
    if (!texture.current || !sameView(texture.drawn, view)) {
        int width = 0;
        int height = 0;
        promptPictureSize(scale, &width, &height);
        if (!drawPromptPicture(password.picture, view, width, height, scale) ||
            !uploadPromptPicture(texture.overlay, password.picture)) {
            // drawn and current are left alone, so the next frame tries the picture again.
            return;
        }
        texture.drawn = view;
        texture.current = true;
    }
    drawPromptOverlay(texture.overlay, bufferWidth, bufferHeight,
                      promptOpacity(secondsBetween(password.lastInputAt, now)));
}

void releasePasswordPrompt(LockPassword& password) {
    for (PromptTexture& texture : password.textures) releasePromptOverlay(texture.overlay);
    password.textures.clear();
}
