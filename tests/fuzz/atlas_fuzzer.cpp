// Arbitrary bytes as the atlas's picture and mask, through the whole load and upload. The
// input's first two bytes (little-endian) give the picture's length; the mask is the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resource_overrides.h"
#include "renderer/gl.h"
#include "scene/card_atlas.h"
#include "tests/support/gl_test_context.h"

namespace {

// The load sizes its buffer from the picture, and libjpeg sizes its own from either image: a
// frame header claiming tens of thousands of pixels a side asks for gigabytes, which is the
// fuzzer's memory limit talking, not a fault. Any byte pair that could start a frame header
// counts.
bool claimsHugeImage(const std::vector<unsigned char>& bytes) {
    for (std::size_t i = 0; i + 9 <= bytes.size(); ++i) {
        const unsigned char marker = bytes[i + 1];
        if (bytes[i] != 0xFF || marker < 0xC0 || marker > 0xCF) continue;
        if (marker == 0xC4 || marker == 0xC8 || marker == 0xCC) continue;
        const unsigned height = bytes[i + 5] * 256u + bytes[i + 6];
        const unsigned width = bytes[i + 7] * 256u + bytes[i + 8];
        if (width > 2048 || height > 2048) return true;
    }
    return false;
}

platform::ResourceBytes bytesOf(const std::vector<unsigned char>& v) {
    return {v.empty() ? nullptr : v.data(), v.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GlTestContext* context = [] {
        auto* made = new GlTestContext;
        made->create(16, 16);
        return made;
    }();
    (void)context;
    if (size < 2) return 0;
    std::size_t pictureLength = data[0] + std::size_t{256} * data[1];
    if (pictureLength > size - 2) pictureLength = size - 2;
    // Exact-size copies, so that a read past either resource is caught.
    const std::vector<unsigned char> picture(data + 2, data + 2 + pictureLength);
    const std::vector<unsigned char> mask(data + 2 + pictureLength, data + size);
    if (claimsHugeImage(picture) || claimsHugeImage(mask)) return 0;

    const platform::ResourceOverride table[] = {
        {"FUZZ_PICTURE", bytesOf(picture)},
        {"FUZZ_MASK", bytesOf(mask)},
    };
    platform::setResourceOverrides(table, 2);
    TextureImage image;
    const bool loaded = loadAtlas(&image, "FUZZ_PICTURE", "FUZZ_MASK");
    if (loaded != (image.textureName != 0) || image.pixels != nullptr) __builtin_trap();
    if (loaded) {
        GLuint name = image.textureName;
        glDeleteTextures(1, &name);
    }
    platform::setResourceOverrides(nullptr, 0);
    return 0;
}
