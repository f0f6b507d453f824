#include "pictures/picture_atlas_scale.h"

#include "pictures/picture_atlas.h"
#include "renderer/gl.h"

int pictureAtlasScaleForContext(int screenHeight) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A context that answers nothing gets the base cells, which every OpenGL takes.
    return pictureAtlasScaleFor(screenHeight, largest > 0 ? largest : kPictureAtlasWidth);
}
