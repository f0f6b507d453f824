#include "lock/prompt_overlay.h"

#include <GL/gl.h>

namespace {

void setPlainDrawingState() {
    const GLenum off[] = {
        GL_DEPTH_TEST,    GL_STENCIL_TEST,  GL_ALPHA_TEST,  GL_SCISSOR_TEST,   GL_COLOR_LOGIC_OP,
        GL_DITHER,        GL_FOG,           GL_LIGHTING,    GL_CULL_FACE,      GL_TEXTURE_1D,
        GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_CLIP_PLANE0, GL_CLIP_PLANE1,    GL_CLIP_PLANE2,
        GL_CLIP_PLANE3,   GL_CLIP_PLANE4,   GL_CLIP_PLANE5, GL_POLYGON_STIPPLE};
    for (GLenum capability : off) glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

}  // namespace

bool uploadPromptPicture(PromptOverlay& overlay, const PromptPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.empty()) return false;
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (overlay.texture == 0) glGenTextures(1, &overlay.texture);
    glBindTexture(GL_TEXTURE_2D, overlay.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, picture.rgba.data());
    glPopClientAttrib();
    glPopAttrib();
    overlay.width = picture.width;
    overlay.height = picture.height;
    return true;
}

void drawPromptOverlay(const PromptOverlay& overlay, int frameWidth, int frameHeight,
                       float opacity) {
    if (overlay.texture == 0 || !(opacity > 0.0f) || frameWidth <= 0 || frameHeight <= 0) return;
    if (opacity > 1.0f) opacity = 1.0f;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, frameWidth, 0.0, frameHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    setPlainDrawingState();
    glViewport(0, 0, frameWidth, frameHeight);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, overlay.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Premultiplied texels scaled as a whole keep their colours.
    glColor4f(opacity, opacity, opacity, opacity);

    // Whole pixels, so that the texels land one on one.
    const int left = (frameWidth - overlay.width) / 2;
    const int bottom = (frameHeight - overlay.height) / 2;
    const int right = left + overlay.width;
    const int top = bottom + overlay.height;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(left, bottom);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(right, bottom);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(right, top);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(left, top);
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void releasePromptOverlay(PromptOverlay& overlay) {
    if (overlay.texture != 0) glDeleteTextures(1, &overlay.texture);
    overlay = PromptOverlay{};
}
