#include "host/linux/fps_overlay.h"

#include <cstdio>
#include <cstring>

#include "renderer/gl.h"

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kAdvance = kGlyphWidth + 1;
constexpr int kMargin = 10;

struct Glyph {
    char character;
    const char* rows[kGlyphHeight];  // top row first, '#' lit
};

// Only what the line can hold: its two words, the digits and its punctuation.
constexpr Glyph kGlyphs[] = {
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
};

// The glyph as glBitmap takes it: one byte a row, bottom row first, leftmost pixel in the high
// bit. False for a character the font does not have, which leaves a gap like a space.
bool glyphBitmap(char character, GLubyte bitmap[kGlyphHeight]) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character != character) continue;
        for (int row = 0; row < kGlyphHeight; ++row) {
            GLubyte bits = 0;
            for (int column = 0; column < kGlyphWidth; ++column) {
                if (glyph.rows[row][column] == '#') bits |= static_cast<GLubyte>(0x80u >> column);
            }
            bitmap[kGlyphHeight - 1 - row] = bits;
        }
        return true;
    }
    return false;
}

// Each glyph at a raster position of its own, so that a gap needs no bitmap to move past it.
void drawText(const char* text, int x, int y) {
    for (const char* c = text; *c != '\0'; ++c, x += kAdvance) {
        GLubyte bitmap[kGlyphHeight];
        if (!glyphBitmap(*c, bitmap)) continue;
        glRasterPos2i(x, y);
        glBitmap(8, kGlyphHeight, 0.0f, 0.0f, 0.0f, 0.0f, bitmap);
    }
}

// Everything that could change a bitmap's fragments on their way to the colour buffer.
void setPlainRasterState() {
    const GLenum off[] = {GL_DEPTH_TEST,  GL_STENCIL_TEST,   GL_ALPHA_TEST,  GL_SCISSOR_TEST,
                          GL_BLEND,       GL_COLOR_LOGIC_OP, GL_DITHER,      GL_FOG,
                          GL_LIGHTING,    GL_TEXTURE_1D,     GL_TEXTURE_2D,  GL_CLIP_PLANE0,
                          GL_CLIP_PLANE1, GL_CLIP_PLANE2,    GL_CLIP_PLANE3, GL_CLIP_PLANE4,
                          GL_CLIP_PLANE5};
    for (GLenum capability : off) glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
}

}  // namespace

void countFpsFrame(FpsOverlay& overlay, double frameStart, double swapTime) {
    FrameRateFigures figures;
    if (!countSwappedFrame(overlay.counter, frameStart, swapTime, 1.0, &figures)) return;
    std::snprintf(overlay.text, sizeof overlay.text, "FPS: %.1f  Load: %.1f%%",
                  figures.framesPerSecond, 100.0 * figures.busyShare);
}

void drawFpsOverlay(const FpsOverlay& overlay, int width, int height) {
    if (overlay.text[0] == '\0') return;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    setPlainRasterState();

    // A shadow keeps the line legible on the light background.
    glColor3f(0.0f, 0.0f, 0.0f);
    drawText(overlay.text, kMargin + 1, kMargin - 1);
    glColor3f(1.0f, 1.0f, 1.0f);
    drawText(overlay.text, kMargin, kMargin);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}
