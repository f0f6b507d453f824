#include "host/x11/fps_overlay.h"

#include <GL/glx.h>

#include <cstdio>

namespace {

constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 96;

// The font is made at the first drawing, after the renderer's first frame has defined its
// wedge list: that list's fixed name 1 is not handed out by glGenLists, so glGenLists must
// not be asked before it exists, or it could give the font that very name.
void loadFont(FpsOverlay& overlay) {
    overlay.fontTried = true;
    overlay.display = glXGetCurrentDisplay();
    if (overlay.display == nullptr) return;
    overlay.font = XLoadQueryFont(overlay.display, "fixed");
    if (overlay.font == nullptr) return;
    overlay.listBase = glGenLists(kGlyphCount);
    if (overlay.listBase == 0) return;
    glXUseXFont(overlay.font->fid, kFirstGlyph, kGlyphCount, static_cast<int>(overlay.listBase));
}

// Each glyph at a raster position of its own: Mesa's blank glyphs do not move the raster
// position, so a space would otherwise be lost.
void drawText(const FpsOverlay& overlay, int x, int y) {
    for (const char* c = overlay.text; *c != '\0'; ++c) {
        if (*c != ' ') {
            glRasterPos2i(x, y);
            glCallList(overlay.listBase + static_cast<GLuint>(*c - kFirstGlyph));
        }
        x += XTextWidth(overlay.font, c, 1);
    }
}

}  // namespace

void countFpsFrame(FpsOverlay& overlay, double frameStart, double swapTime) {
    FrameRateFigures figures;
    if (!countSwappedFrame(overlay.counter, frameStart, swapTime, 1.0, &figures)) return;
    std::snprintf(overlay.text, sizeof overlay.text, "FPS: %.1f  Load: %.1f%%",
                  figures.framesPerSecond, 100.0 * figures.busyShare);
}

void drawFpsOverlay(FpsOverlay& overlay, int width, int height) {
    if (!overlay.fontTried) loadFont(overlay);
    if (overlay.listBase == 0 || overlay.text[0] == '\0') return;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);

    const int x = 10;
    const int y = 10 + overlay.font->descent;
    glColor3f(0.0f, 0.0f, 0.0f);  // a shadow keeps the line legible on the light background
    drawText(overlay, x + 1, y - 1);
    glColor3f(1.0f, 1.0f, 1.0f);
    drawText(overlay, x, y);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}

void releaseFpsOverlay(FpsOverlay& overlay) {
    if (overlay.listBase != 0) glDeleteLists(overlay.listBase, kGlyphCount);
    if (overlay.font != nullptr) XFreeFont(overlay.display, overlay.font);
    overlay.listBase = 0;
    overlay.font = nullptr;
}
