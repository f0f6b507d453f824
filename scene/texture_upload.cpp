#include "renderer/gl.h"
#include "scene/card_atlas.h"

namespace {

GLenum textureFormat(std::int32_t bits) {
    switch (bits) {
        case 8:
            return GL_LUMINANCE;
        case 16:
            return GL_LUMINANCE_ALPHA;
        case 24:
            return GL_RGB;
        default:
            return GL_RGBA;
    }
}

}  // namespace

bool uploadTexture(TextureImage* image) {
    GLuint name = 0;
    glGenTextures(1, &name);
    image->textureName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    const GLenum format = textureFormat(image->bits);
    // The rows lie with no gap between them; OpenGL's default would pad each to 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The rows lie from the top: a texture of fewer rows takes the first of them.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image->width, uploadedRows(*image),
                 0, format, GL_UNSIGNED_BYTE, image->pixels);
    delete[] image->pixels;
    image->pixels = nullptr;
    return true;
}
