#pragma once

#include <cstdint>

// An image and the OpenGL texture made from it.
struct TextureImage {
    unsigned char* pixels = nullptr;  // owned; empty before the load and after the upload
    std::int32_t bits = 0;            // bits per pixel of pixels
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t textureName = 0;  // 0 until the upload
    // The rows from the top that the texture takes, where the ones below are of no use (an atlas
    // whose lower rows stay transparent); 0 for all. The cards' texture coordinates stay those of
    // the whole image: the scene stretches them to the texture's rows.
    std::int32_t textureRows = 0;
    // Of an atlas whose cells repeat fewer pictures: how many, in its first cells; 0 when every
    // cell holds a picture of its own.
    std::int32_t distinctCells = 0;
};

// The rows the texture of image holds: textureRows where it leaves some out, else them all.
inline std::int32_t uploadedRows(const TextureImage& image) {
    return image.textureRows > 0 && image.textureRows < image.height ? image.textureRows
                                                                     : image.height;
}
