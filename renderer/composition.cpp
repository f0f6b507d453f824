#include "renderer/gl.h"
#include "renderer/renderer.h"

namespace {
// The list name is fixed rather than obtained from glGenLists: the list is replaced every
// frame and there is only ever one.
constexpr GLuint kWedgeList = 1;
}  // namespace

void Renderer::compileWedgeList(const MirrorConfig& config) {
    glNewList(kWedgeList, GL_COMPILE);
    // The planes come first, so every replay loads them again under its own turned or
    // reflected matrix, and the scene's own matrix changes while drawing cannot move them.
    glClipPlane(GL_CLIP_PLANE0, config.clipPlane0);
    glClipPlane(GL_CLIP_PLANE1, config.clipPlane1);
    scene->drawWedgeContent();
    glEndList();
}

namespace {

void drawWedgeOutline(const MirrorConfig& config) {
    // The scene's prepareFrame has already turned on texturing and blending for its cards;
    // under them the line would take the colour and the alpha of whatever texel the last
    // texture coordinate names, and mostly vanish.
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(config.cornerA.x, config.cornerA.y);
    glVertex2f(config.cornerB.x, config.cornerB.y);
    glVertex2f(config.cornerC.x, config.cornerC.y);
    glEnd();
    glPopAttrib();
}

}  // namespace

void Renderer::composeKaleidoscope(const MirrorConfig& config) {
    glPushMatrix();
    scene->prepareFrame();
    if (!mirrorsOn) drawWedgeOutline(config);

    if (scene->clipsToWedge() && mirrorsOn) {
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_CLIP_PLANE1);
    }

    // Pass i fills sector i with the plain copy and sector i − 1 with the mirror copy, so
    // every boundary between neighbouring sectors is a mirror line.
    for (int i = 0; i < config.wedgeCount; i += 2) {
        glPushMatrix();
        glRotatef(
            static_cast<float>(static_cast<double>(i) * static_cast<double>(config.wedgeAngle)),
            0.0f, 0.0f, 1.0f);
        glFrontFace(GL_CCW);
        glCallList(kWedgeList);
        if (mirrorsOn) {
            // The reflection reverses every polygon's winding; the clockwise front face keeps
            // the scene's back-face culling removing the same faces in both copies.
            glScalef(-1.0f, 1.0f, 1.0f);
            glFrontFace(GL_CW);
            if (scene->drawsMirrorCopy()) glCallList(kWedgeList);
        }
        glPopMatrix();
        if (!mirrorsOn) break;
    }

    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glFrontFace(GL_CCW);
    glPopMatrix();
    scene->finishFrame();
}
