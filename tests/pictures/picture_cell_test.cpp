#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/picture_atlas.h"
#include "tests/pictures/picture_fixtures.h"

namespace {

const FixtureRgb kRed = {255, 0, 0};
const FixtureRgb kGreen = {0, 255, 0};
const FixtureRgb kBlue = {0, 0, 255};
const FixtureRgb kWhite = {255, 255, 255};

DecodedPicture pictureOf(int width, int height, const FixtureRgb quadrants[4],
                         int orientation = 1) {
    DecodedPicture picture;
    picture.samples = quadrantPixels(width, height, quadrants);
    picture.width = width;
    picture.height = height;
    picture.components = 3;
    picture.orientation = orientation;
    return picture;
}

// Three bands across (or down) a picture: the crop to the card's shape keeps the middle one.
DecodedPicture bandedPicture(int width, int height, bool across) {
    DecodedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = across ? x * 3 / width : y * 3 / height;
            const FixtureRgb c = band == 1 ? kRed : band == 0 ? kGreen : kBlue;
            picture.samples.insert(picture.samples.end(), {c.r, c.g, c.b});
        }
    }
    return picture;
}

struct Texel {
    int r, g, b, a;
};

Texel texelAt(const TextureImage& image, int kind, int x, int y) {
    const int left = (kind % kPictureAtlasColumns) * kPictureCellWidth;
    const int top = (kind / kPictureAtlasColumns) * kPictureCellHeight;
    const unsigned char* p =
        image.pixels + (static_cast<std::size_t>(top + y) * kPictureAtlasWidth +
                        static_cast<std::size_t>(left + x)) *
                           4;
    return {p[0], p[1], p[2], p[3]};
}

bool isColour(const Texel& t, const FixtureRgb& c) {
    return std::abs(t.r - c.r) <= 2 && std::abs(t.g - c.g) <= 2 && std::abs(t.b - c.b) <= 2;
}

class PictureCell : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(decodeCarriedMask(&mask, &problem)) << problem;
        ASSERT_TRUE(startPictureAtlas(mask, 1, &image));
    }
    void TearDown() override { delete[] image.pixels; }

    std::vector<unsigned char> mask;
    TextureImage image;
};

TEST_F(PictureCell, TheCarriedMaskHasTheAtlasSizeWithOpaqueCellsAndAnEmptyLowerQuarter) {
    ASSERT_EQ(mask.size(), static_cast<std::size_t>(kPictureAtlasWidth) * kPictureAtlasHeight);
    for (int kind = 0; kind < kPictureCellCount; ++kind) {
        const int x = (kind % 8) * 128 + 64;
        const int y = (kind / 8) * 192 + 96;
        EXPECT_GT(mask[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)], 240);
        EXPECT_LT(mask[static_cast<std::size_t>(y - 95) * 1024 + static_cast<std::size_t>(x - 63)],
                  16);
    }
    EXPECT_LT(mask[450 * 1024 + 500], 8);
}

TEST_F(PictureCell, EachOrientationShowsThePictureTheWayItsExifSays) {
    // Stored quadrants: 0 red top-left, 1 green top-right, 2 blue bottom-left, 3 white
    // bottom-right. Per orientation, which stored quadrant shows in each shown quadrant.
    const FixtureRgb stored[4] = {kRed, kGreen, kBlue, kWhite};
    struct Case {
        int orientation;
        int shown[4];  // top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {1, {0, 1, 2, 3}},  // upright
        {2, {1, 0, 3, 2}},  // mirrored left to right
        {3, {3, 2, 1, 0}},  // turned half round
        {4, {2, 3, 0, 1}},  // mirrored top to bottom
        {5, {0, 2, 1, 3}},  // mirrored about the main diagonal
        {6, {2, 0, 3, 1}},  // to be turned a quarter clockwise
        {7, {3, 1, 2, 0}},  // mirrored about the other diagonal
        {8, {1, 3, 0, 2}},  // to be turned a quarter anticlockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Stored so that, shown, it has the card's shape exactly: nothing is cropped.
        const bool sideways = c.orientation >= 5;
        const DecodedPicture picture =
            pictureOf(sideways ? 300 : 200, sideways ? 200 : 300, stored, c.orientation);
        const int kind = c.orientation + 3;
        fillPictureCell(picture, kind, &image);
        const int where[4][2] = {{32, 48}, {96, 48}, {32, 144}, {96, 144}};
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            EXPECT_TRUE(
                isColour(texelAt(image, kind, where[q][0], where[q][1]), stored[c.shown[q]]));
        }
    }
}

TEST_F(PictureCell, APictureOfAnotherShapeIsCroppedToItsMiddle) {
    struct Case {
        const char* name;
        int width, height;
        bool across;
    };
    const Case cases[] = {
        {"wide, bands across", 900, 300, true},  // the crop keeps x 350 … 550 of 900
        {"tall, bands down", 200, 1200, false},  // the crop keeps y 450 … 750 of 1200
        {"small, wide", 60, 20, true},           // smaller than the cell: scaled up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillPictureCell(bandedPicture(c.width, c.height, c.across), 0, &image);
        for (int y = 2; y < kPictureCellHeight - 2; y += 9) {
            for (int x = 2; x < kPictureCellWidth - 2; x += 7) {
                ASSERT_TRUE(isColour(texelAt(image, 0, x, y), kRed)) << x << ", " << y;
            }
        }
    }
}

TEST_F(PictureCell, ADownscaleAveragesRatherThanPicksOnePixel) {
    // Alternate one-pixel columns of black and white, eight times the cell's width: every
    // texel covers eight columns and comes out mid-grey, where point sampling gives black or
    // white.
    DecodedPicture stripes;
    stripes.width = kPictureCellWidth * 8;
    stripes.height = kPictureCellHeight * 8;
    stripes.components = 3;
    for (int y = 0; y < stripes.height; ++y) {
        for (int x = 0; x < stripes.width; ++x) {
            const unsigned char v = x % 2 == 0 ? 0 : 255;
            stripes.samples.insert(stripes.samples.end(), {v, v, v});
        }
    }
    fillPictureCell(stripes, 9, &image);
    for (int x = 1; x < kPictureCellWidth - 1; x += 5) {
        EXPECT_NEAR(texelAt(image, 9, x, 100).r, 128, 24) << x;
    }
}

TEST_F(PictureCell, AlphaIsTheMasksAndRepeatsKeepTheirOwnCellsEdge) {
    const FixtureRgb all[4] = {kBlue, kBlue, kBlue, kBlue};
    fillPictureCell(pictureOf(128, 192, all), 2, &image);
    copyPictureCell(2, 13, &image);
    for (int kind : {2, 13}) {
        SCOPED_TRACE(kind);
        const int left = (kind % 8) * 128;
        const int top = (kind / 8) * 192;
        for (int y = 0; y < kPictureCellHeight; y += 3) {
            for (int x = 0; x < kPictureCellWidth; x += 3) {
                const Texel t = texelAt(image, kind, x, y);
                ASSERT_TRUE(isColour(t, kBlue));
                ASSERT_EQ(t.a, mask[static_cast<std::size_t>(top + y) * 1024 +
                                    static_cast<std::size_t>(left + x)]);
            }
        }
    }
    // Cells not filled, and the rows below the grid, stay black, with the mask's alpha.
    const Texel untouched = texelAt(image, 5, 64, 96);
    EXPECT_EQ(untouched.r + untouched.g + untouched.b, 0);
    EXPECT_EQ(untouched.a, mask[96u * 1024u + 5u * 128u + 64u]);
    for (std::size_t i = 384u * 1024u; i < 512u * 1024u; ++i) {
        ASSERT_EQ(image.pixels[4 * i] + image.pixels[4 * i + 1] + image.pixels[4 * i + 2], 0);
        ASSERT_EQ(image.pixels[4 * i + 3], mask[i]) << i;
    }
}

}  // namespace

TEST(PictureAtlasScale, CellsAsLargeAsTheLargestCardWithinTheTextureLimit) {
    struct Case {
        int screenHeight, maxTextureSize, scale;
    };
    const Case cases[] = {
        {384, 16384, 1},   // the largest card is 192 pixels tall: the base cell
        {768, 16384, 2},   // 384
        {1080, 16384, 3},  // 540: cells of 384 × 576
        {1440, 16384, 4},  // 720: cells of 512 × 768
        {2160, 16384, 5},  // 1080: the largest cells, 640 × 960
        {4320, 16384, 5},  // the memory bound holds
        {2160, 4096, 4},   // a 5120-wide atlas would not be taken
        {2160, 2048, 2},   // a 4096-wide atlas would not be taken
        {2160, 1024, 1},   // nor a 2048-wide one
        {0, 0, 1},         // no screen yet, no answer from OpenGL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenHeight) + " " + std::to_string(c.maxTextureSize));
        EXPECT_EQ(pictureAtlasScaleFor(c.screenHeight, c.maxTextureSize), c.scale);
    }
}

// A larger atlas's texture leaves out the rows below the grid but for where the lowest cells'
// soft edge spills over: what it leaves out is black and transparent, as the texture's border
// that the cards then sample instead is. The base atlas keeps its rows, as the carried one.
TEST(PictureAtlasScale, TheTextureLeavesOutOnlyBlackTransparentRows) {
    std::vector<unsigned char> mask;
    std::string problem;
    ASSERT_TRUE(decodeCarriedMask(&mask, &problem)) << problem;
    for (int scale = 1; scale <= kLargestPictureAtlasScale; ++scale) {
        SCOPED_TRACE(scale);
        TextureImage image;
        ASSERT_TRUE(startPictureAtlas(mask, scale, &image));
        if (scale == 1) {
            EXPECT_EQ(image.textureRows, 0);
        } else {
            EXPECT_EQ(image.textureRows, (kPictureGridRows * kPictureCellHeight + 1) * scale);
            EXPECT_LT(image.textureRows, image.height);
        }
        const std::size_t kept =
            static_cast<std::size_t>(image.textureRows > 0 ? image.textureRows : image.height);
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
        const std::size_t end = static_cast<std::size_t>(image.height) * rowBytes;
        std::size_t nonZero = 0;
        for (std::size_t i = kept * rowBytes; i < end; ++i) nonZero += image.pixels[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        // The spill is there: one row fewer would lose some of the soft edge.
        if (scale > 1) {
            std::size_t spilled = 0;
            for (std::size_t i = (kept - static_cast<std::size_t>(scale)) * rowBytes;
                 i < kept * rowBytes; ++i) {
                spilled += image.pixels[i] != 0;
            }
            EXPECT_GT(spilled, 0u);
        }
        delete[] image.pixels;
    }
}

TEST(PictureAtlasScale, ALargerAtlasKeepsTheMasksEdgeAndFineDetail) {
    std::vector<unsigned char> mask;
    std::string problem;
    ASSERT_TRUE(decodeCarriedMask(&mask, &problem)) << problem;
    TextureImage image;
    EXPECT_FALSE(startPictureAtlas(mask, kLargestPictureAtlasScale + 1, &image));
    EXPECT_EQ(image.pixels, nullptr);
    constexpr int kScale = 3;
    ASSERT_TRUE(startPictureAtlas(mask, kScale, &image));
    ASSERT_EQ(image.width, kPictureAtlasWidth * kScale);
    ASSERT_EQ(image.height, kPictureAtlasHeight * kScale);
    EXPECT_EQ(pictureAtlasScaleOf(image), kScale);
    // The enlarged mask follows the carried one: its soft edge lies where it did, as wide.
    for (int y = 0; y < kPictureAtlasHeight; y += 7) {
        for (int x = 0; x < kPictureAtlasWidth; x += 5) {
            const int big = image.pixels[(static_cast<std::size_t>(y * kScale + 1) *
                                              static_cast<std::size_t>(image.width) +
                                          static_cast<std::size_t>(x * kScale + 1)) *
                                             4 +
                                         3];
            ASSERT_EQ(big, mask[static_cast<std::size_t>(y) * kPictureAtlasWidth +
                                static_cast<std::size_t>(x)])
                << x << ", " << y;
        }
    }
    // Stripes two pixels wide on a picture of the large cell's size stay stripes in the cell,
    // where the base cell would average them to grey.
    const int cellWidth = kPictureCellWidth * kScale;
    const int cellHeight = kPictureCellHeight * kScale;
    DecodedPicture stripes;
    stripes.width = cellWidth;
    stripes.height = cellHeight;
    stripes.components = 3;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            const unsigned char v = (x / 2) % 2 == 0 ? 0 : 255;
            stripes.samples.insert(stripes.samples.end(), {v, v, v});
        }
    }
    fillPictureCell(stripes, 10, &image);
    copyPictureCell(10, 3, &image);
    for (int kind : {10, 3}) {
        const int left = (kind % kPictureAtlasColumns) * cellWidth;
        const int top = (kind / kPictureAtlasColumns) * cellHeight;
        for (int x = 8; x < cellWidth - 8; ++x) {
            const unsigned char* p =
                image.pixels + (static_cast<std::size_t>(top + cellHeight / 2) *
                                    static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(left + x)) *
                                   4;
            ASSERT_EQ(p[0], (x / 2) % 2 == 0 ? 0 : 255) << kind << ": " << x;
        }
    }
    delete[] image.pixels;
}
