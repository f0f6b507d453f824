#pragma once

#include <cstddef>
#include <vector>

// The lock's password prompt, drawn with Pango and Cairo into pixels that any host uploads as a
// texture: a panel with a field of dots, one for each character typed, a line for the state of
// the check and a line warning of Caps Lock.

enum class PromptState {
    Typing,         // nothing said: the user types
    Verifying,      // a check is running
    WrongPassword,  // the last check refused what was typed
    CheckFailed,    // the last check could not be made (PAM failed)
};

struct PromptView {
    std::size_t dots = 0;
    PromptState state = PromptState::Typing;
    bool capsLock = false;
};

// The words the prompt shows, exactly; an empty string for Typing.
const char* promptStateText(PromptState state);
constexpr const char* kCapsLockText = "Caps Lock on";

// The prompt's size in logical pixels; an output of scale 2 gets a picture twice as large.
constexpr int kPromptLogicalWidth = 360;
constexpr int kPromptLogicalHeight = 132;

struct PromptPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // premultiplied RGBA bytes, top row first, no padding
};

// The prompt's pixel size at `scale` (the output's buffer scale).
void promptPictureSize(double scale, int* width, int* height);

// Draws `view` into a width × height picture whose layout is the logical one times `scale`.
// False (and an empty picture) when the size is not positive or Cairo has no memory for it.
bool drawPromptPicture(PromptPicture& picture, const PromptView& view, int width, int height,
                       double scale);

// How many dots the field holds; more characters than that show as that many dots.
std::size_t promptDotCapacity();
