/*
 * Checks the atlas load and the texture upload in a real OpenGL context by reading back what
 * OpenGL stored. Resources are found by name: the carried ones, or altered copies put in their
 * place through an override table. A separate decode of the same bytes supplies the expected
 * texels, so the loader is not measured against itself. The tests of a suite share a context and
 * therefore its bindings, which is why a test that looks for an absent texture first binds 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resource_overrides.h"
#include "platform/resources.h"
#include "renderer/gl.h"
#include "scene/card_atlas.h"
#include "tests/atlas/jpeg_test_codec.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 512;
// Two rows of cells, 192 texels each: 2 × 192 = 384. The 128 rows below them hold no picture.
constexpr int kGridRows = 384;

// Copies the resource, so that tests can cut the bytes or pair them differently. A name that is
// not found gives an empty vector, not a test failure.
std::vector<unsigned char> carried(const char* name) {
    platform::ResourceBytes bytes{};
    if (!platform::findResource(name, &bytes)) return {};
    return std::vector<unsigned char>(bytes.data, bytes.data + bytes.size);
}

// Asks about whichever texture is bound to GL_TEXTURE_2D, so the one meant must be bound first.
GLint levelParameter(GLenum which) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
}

GLint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// The texture's level 0 as OpenGL holds it, rows in upload order, no padding.
std::vector<unsigned char> readTexture(GLuint name, GLenum format, std::size_t bytesPerTexel) {
    // The size queries and glGetTexImage below depend on this binding, and it stays in place after
    // the return.
    glBindTexture(GL_TEXTURE_2D, name);
    const auto texels = static_cast<std::size_t>(levelParameter(GL_TEXTURE_WIDTH)) *
                        static_cast<std::size_t>(levelParameter(GL_TEXTURE_HEIGHT));
    std::vector<unsigned char> out(texels * bytesPerTexel);
    // out has no room for padding. With the default alignment of 4, two 9-byte rows of RGB would
    // be written as 12 + 9 = 21 bytes into a buffer of 18.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// One context for the whole program: making one costs seconds under Wine.
class AtlasLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        context = new GlTestContext;
        // A failed create is only noted here; the assertion in SetUp then fails each test before
        // its body makes an OpenGL call.
        contextMade = context->create(16, 16);
    }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(contextMade); }
    // Runs even when a fatal assertion has left the test early, so that no later test meets
    // overrides made from this one's local buffers.
    void TearDown() override { platform::setResourceOverrides(nullptr, 0); }

    static GlTestContext* context;
    static bool contextMade;
};

GlTestContext* AtlasLoad::context = nullptr;
bool AtlasLoad::contextMade = false;

using TextureUpload = AtlasLoad;

// The loaded texel (x, y) is the independent decode's picture RGB and mask grey at (x, y).
void expectTextureIsDecodedPair(GLuint name, const std::vector<unsigned char>& pictureBytes,
                                const std::vector<unsigned char>& maskBytes) {
    DecodedJpeg picture, mask;
    ASSERT_TRUE(decodeJpeg(pictureBytes.data(), pictureBytes.size(), &picture));
    ASSERT_TRUE(decodeJpeg(maskBytes.data(), maskBytes.size(), &mask));
    // The index arithmetic below needs exactly these counts: texel 5 takes picture samples 15, 16
    // and 17 and mask sample 5.
    ASSERT_EQ(picture.components, 3);
    ASSERT_EQ(mask.components, 1);
    const std::vector<unsigned char> texels = readTexture(name, GL_RGBA, 4);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(picture.width * picture.height) * 4);
    // Mismatches are counted and only the first is located, so a wrong image gives one failure
    // instead of up to 524288. At width 1024, i = 2050 is reported as x 2, y 2.
    std::size_t mismatches = 0;
    std::string first;
    for (std::size_t i = 0; i < texels.size() / 4; ++i) {
        const unsigned char want[4] = {picture.samples[3 * i], picture.samples[3 * i + 1],
                                       picture.samples[3 * i + 2], mask.samples[i]};
        if (std::memcmp(want, &texels[4 * i], 4) == 0) continue;
        if (mismatches++ == 0) {
            first = "first at x " + std::to_string(i % static_cast<std::size_t>(picture.width)) +
                    " y " + std::to_string(i / static_cast<std::size_t>(picture.width));
        }
    }
    EXPECT_EQ(mismatches, 0u) << first;
}

TEST_F(AtlasLoad, CarriedPairBecomesOneRgbaTextureOfBothDecodes) {
    TextureImage image;
    ASSERT_TRUE(loadAtlas(&image, "JPEG_CEREAL_RGB", "JPEG_CEREAL_MASK"));
    EXPECT_NE(image.textureName, 0u);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.bits, 32);
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    // The load must leave its texture bound; the level queries that follow read the bound one.
    EXPECT_EQ(boundTexture(), static_cast<GLint>(image.textureName));
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), kWidth);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), kHeight);
    EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    expectTextureIsDecodedPair(image.textureName, carried("JPEG_CEREAL_RGB"),
                               carried("JPEG_CEREAL_MASK"));

    const std::vector<unsigned char> texels = readTexture(image.textureName, GL_RGBA, 4);
    // Steps over 384 × 1024 × 4 = 1572864 bytes to the first texel under the grid. JPEG is lossy,
    // so black may decode slightly above 0, and values up to 4 pass.
    const auto below = texels.begin() + kGridRows * kWidth * 4;
    EXPECT_LE(*std::max_element(below, texels.end()), 4) << "rows 384 to 511 black, transparent";
}

// The pictures honour the layout the cards rely on: one soft-edged box in each 128 × 192 cell,
// opaque inside, clear at the cell's border, and sixteen different boxes.
TEST_F(AtlasLoad, CarriedPicturesFillTheirCells) {
    const std::vector<unsigned char> pictureBytes = carried("JPEG_CEREAL_RGB");
    const std::vector<unsigned char> maskBytes = carried("JPEG_CEREAL_MASK");
    DecodedJpeg picture, mask;
    ASSERT_TRUE(decodeJpeg(pictureBytes.data(), pictureBytes.size(), &picture));
    ASSERT_TRUE(decodeJpeg(maskBytes.data(), maskBytes.size(), &mask));
    ASSERT_EQ(mask.width, kWidth);
    ASSERT_EQ(mask.height, kHeight);
    auto alpha = [&](int x, int y) {
        return mask.samples[static_cast<std::size_t>(y * kWidth + x)];
    };
    std::vector<std::vector<unsigned char>> cells;
    for (int kind = 0; kind < 16; ++kind) {
        SCOPED_TRACE(kind);
        // Cells run left to right, eight to a row: kind 10 has left 2 × 128 = 256 and top 1 × 192
        // = 192.
        const int left = (kind % 8) * 128;
        const int top = (kind / 8) * 192;
        // The centre, then two opposite points 24 texels in from the cell's corners: 127 − 24 =
        // 103 and 191 − 24 = 167. The limits 250 and 16, not 255 and 0, leave room for compression
        // noise.
        EXPECT_GE(alpha(left + 64, top + 96), 250);
        EXPECT_GE(alpha(left + 24, top + 24), 250);
        EXPECT_GE(alpha(left + 103, top + 167), 250);
        // A step of 9 moves each sample one place further within JPEG's 8 × 8 blocks, so every
        // position along a block's side is met. The last samples are 126 here and 189 in the loop
        // over j.
        for (int i = 0; i < 128; i += 9) {
            EXPECT_LE(alpha(left + i, top), 16);
            EXPECT_LE(alpha(left + i, top + 191), 16);
        }
        for (int j = 0; j < 192; j += 9) {
            EXPECT_LE(alpha(left, top + j), 16);
            EXPECT_LE(alpha(left + 127, top + j), 16);
        }
        std::vector<unsigned char> cell;
        // Every fourth row is kept, 48 rows of 128 RGB texels, which makes 18432 samples a cell.
        for (int y = top; y < top + 192; y += 4) {
            const auto row = picture.samples.begin() + (y * kWidth + left) * 3;
            cell.insert(cell.end(), row, row + 128 * 3);
        }
        cells.push_back(std::move(cell));
    }
    // Each pair is compared once: 16 × 15 / 2 = 120 pairs. The measure is the mean absolute
    // difference per sample, and integer division drops its fraction, so a mean of 20.9 still
    // fails. The sum is at most 18432 × 255 = 4700160, which fits a long.
    for (std::size_t a = 0; a < cells.size(); ++a) {
        for (std::size_t b = a + 1; b < cells.size(); ++b) {
            long difference = 0;
            for (std::size_t i = 0; i < cells[a].size(); ++i) {
                difference += std::abs(cells[a][i] - cells[b][i]);
            }
            EXPECT_GT(difference / static_cast<long>(cells[a].size()), 20)
                << "cells " << a << " and " << b << " look alike";
        }
    }
}

// One unusable pair for loadAtlas. message tells a failure that libjpeg reports from a refusal
// that prints nothing.
struct FailureCase {
    const char* label;
    std::vector<unsigned char> picture;  // empty: no resource of that name at all
    std::vector<unsigned char> mask;
    const char* message;  // the last line on the standard error stream; nullptr: nothing at all
};

// Works on its own copy, so the caller's vector stays whole. The length is capped because resize
// would otherwise append zeros to short data.
std::vector<unsigned char> prefix(std::vector<unsigned char> bytes, std::size_t length) {
    bytes.resize(std::min(length, bytes.size()));
    return bytes;
}

// Leaves out the terminating zero, where strlen stops.
std::vector<unsigned char> text(const char* s) {
    return std::vector<unsigned char>(s, s + std::strlen(s));
}

TEST_F(AtlasLoad, FailuresReturnFalseAndLeaveNoTexture) {
    const std::vector<unsigned char> picture = carried("JPEG_CEREAL_RGB");
    const std::vector<unsigned char> mask = carried("JPEG_CEREAL_MASK");
    // The cases break the lookup, the header, the component count or the size, on the picture's
    // side and on the mask's, so failures after a complete picture decode are covered too. Where
    // both images are valid JPEGs that merely do not fit together, libjpeg has nothing to report
    // and message is nullptr.
    const FailureCase cases[] = {
        {"missing picture", {}, mask, nullptr},
        {"missing mask after the picture decoded", picture, {}, nullptr},
        {"picture not JPEG", text("GIF89a not a picture"), mask,
         "Not a JPEG file: starts with 0x47 0x49"},
        {"mask not JPEG", picture, text("\x89PNG\r\n"), "Not a JPEG file: starts with 0x89 0x50"},
        {"picture cut inside its header", prefix(picture, 200), mask,
         "Invalid JPEG file structure: missing SOS marker"},
        {"mask cut inside its header", picture, prefix(mask, 900),
         "JPEG datastream contains no image"},
        {"mask with three components", picture, picture, nullptr},
        {"picture with one component", mask, mask, nullptr},
        {"mask of another size", picture, encodeJpeg(kWidth, 256, 1), nullptr},
        {"mask wider than the picture", encodeJpeg(16, 16, 3), encodeJpeg(32, 16, 1), nullptr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Exact-size copies, so that the sanitizers catch any read beyond a resource.
        std::vector<unsigned char> pictureCopy = c.picture;
        std::vector<unsigned char> maskCopy = c.mask;
        const platform::ResourceOverride table[] = {
            {"TEST_PICTURE",
             {pictureCopy.empty() ? nullptr : pictureCopy.data(), pictureCopy.size()}},
            {"TEST_MASK", {maskCopy.empty() ? nullptr : maskCopy.data(), maskCopy.size()}},
        };
        // The entries hold plain pointers, so both copies must live until loadAtlas returns. An
        // empty vector was turned into nullptr with size 0, the form that stands for an absent
        // resource.
        platform::setResourceOverrides(table, 2);
        // An earlier test may have left its texture bound; starting from 0 makes the check after
        // the load show whether a texture was left behind.
        glBindTexture(GL_TEXTURE_2D, 0);
        TextureImage image;
        testing::internal::CaptureStderr();
        const bool loaded = loadAtlas(&image, "TEST_PICTURE", "TEST_MASK");
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(image.textureName, 0u);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(boundTexture(), 0);
        if (c.message == nullptr) {
            EXPECT_EQ(stderrText, "");
        } else {
            // The library's own message ends the output as its one line; a warning about the
            // cut may come before it.
            const std::string line = std::string(c.message) + "\n";
            // The length is tested first because on shorter output the subtraction would wrap
            // round and compare would throw. Only the end of the text has to match.
            EXPECT_TRUE(stderrText.size() >= line.size() &&
                        stderrText.compare(stderrText.size() - line.size(), line.size(), line) == 0)
                << stderrText;
        }
    }
}

// A resource that ends inside the compressed data is finished by the source's end-of-image
// marker: the library warns, the rows it has are kept, and nothing past the data is read.
TEST_F(AtlasLoad, ImageCutInsideItsDataEndsWithTheLibrarysWarning) {
    const std::vector<unsigned char> picture = carried("JPEG_CEREAL_RGB");
    const std::vector<unsigned char> mask = carried("JPEG_CEREAL_MASK");
    struct Cut {
        const char* label;
        std::vector<unsigned char> picture;
        std::vector<unsigned char> mask;
    };
    // The cuts are shares of the size, so 1000 bytes would become 600 for the picture or 500 for
    // the mask. They fall past the header, unlike the cuts at 200 and 900 bytes in the failure
    // cases, and the load still succeeds.
    const Cut cuts[] = {
        {"picture", prefix(picture, picture.size() * 3 / 5), mask},
        {"mask", picture, prefix(mask, mask.size() / 2)},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.label);
        std::vector<unsigned char> pictureCopy = cut.picture;
        std::vector<unsigned char> maskCopy = cut.mask;
        const platform::ResourceOverride table[] = {
            {"TEST_PICTURE", {pictureCopy.data(), pictureCopy.size()}},
            {"TEST_MASK", {maskCopy.data(), maskCopy.size()}},
        };
        platform::setResourceOverrides(table, 2);
        TextureImage image;
        testing::internal::CaptureStderr();
        const bool loaded = loadAtlas(&image, "TEST_PICTURE", "TEST_MASK");
        // The capture ends before the assertion that may leave the test; GoogleTest allows only
        // one open capture of the stream at a time.
        const std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        EXPECT_NE(stderrText.find("Premature end of JPEG file"), std::string::npos) << stderrText;
        // Both decoders get the same cut bytes, so what libjpeg fills in after the cut must agree
        // as well and the whole texture can be compared.
        expectTextureIsDecodedPair(image.textureName, cut.picture, cut.mask);
    }
}

TEST_F(TextureUpload, FormatFollowsBitsAndRowsGoUpAsStored) {
    struct Format {
        std::int32_t bits;
        GLenum format;
        // Not derived from bits: the 12-bit case goes up as GL_RGBA, for which glTexImage2D reads
        // 3 × 2 × 4 = 24 bytes, while 12 bits a pixel would give only 9.
        std::size_t bytesPerPixel;
    };
    // 3 × 2 pixels, so rows of 1, 2 and 3 bytes a pixel are not multiples of four.
    const Format formats[] = {{8, GL_LUMINANCE, 1},
                              {16, GL_LUMINANCE_ALPHA, 2},
                              {24, GL_RGB, 3},
                              {32, GL_RGBA, 4},
                              {12, GL_RGBA, 4}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.bits);
        const std::size_t size = 3 * 2 * f.bytesPerPixel;
        std::vector<unsigned char> stored(size);
        // Gives 17, 40, 63 and so on, wrapped to a byte: index 23 makes 546, stored as 34. As 23
        // is odd, none of the at most 24 values repeats, so a shifted or swapped byte shows.
        for (std::size_t i = 0; i < size; ++i) stored[i] = static_cast<unsigned char>(17 + 23 * i);
        TextureImage image;
        // Must come from new[], because uploadTexture takes the buffer over and releases it with
        // delete[]. stored keeps the bytes for the comparison at the end.
        image.pixels = new unsigned char[size];
        std::copy(stored.begin(), stored.end(), image.pixels);
        image.bits = f.bits;
        image.width = 3;
        image.height = 2;
        EXPECT_TRUE(uploadTexture(&image));
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_NE(image.textureName, 0u);
        EXPECT_EQ(boundTexture(), static_cast<GLint>(image.textureName));
        EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(f.format));
        EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 3);
        EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), 2);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_CLAMP);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_CLAMP);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        EXPECT_EQ(readTexture(image.textureName, f.format, f.bytesPerPixel), stored);
    }
}

}  // namespace
