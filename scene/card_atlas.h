#pragma once

#include "scene/texture_image.h"

// Decodes the carried picture and mask JPEGs into one RGBA image and uploads it as a
// texture. image must be zeroed. True once the texture exists; false on any failure.
bool loadAtlas(TextureImage* image, const char* pictureName, const char* maskName);

// Makes the texture from a filled image and frees its pixels; always true.
bool uploadTexture(TextureImage* image);
