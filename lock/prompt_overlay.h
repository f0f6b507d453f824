#pragma once

#include "lock/prompt_picture.h"

// The prompt over the kaleidoscope, in the fixed-function OpenGL the renderer uses: its picture in
// a texture, drawn centred over the frame after the renderer's, at an opacity. Every piece of
// OpenGL state these change is put back as it was. A current context is needed for each call.
struct PromptOverlay {
    unsigned texture = 0;
    int width = 0;
    int height = 0;
};

// Puts the picture into the overlay's texture (made on first use). False for an empty picture.
bool uploadPromptPicture(PromptOverlay& overlay, const PromptPicture& picture);

// Draws the texture, pixel for pixel, centred over a frameWidth × frameHeight drawing area,
// blended (premultiplied) at `opacity`; nothing at opacity 0 or before an upload.
void drawPromptOverlay(const PromptOverlay& overlay, int frameWidth, int frameHeight,
                       float opacity);

// Deletes the texture, in the context it was made in.
void releasePromptOverlay(PromptOverlay& overlay);
