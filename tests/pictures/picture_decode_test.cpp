/*
 * Feeds encoded pictures of several formats to the decoder and checks the size, orientation,
 * colours or refusal that comes back. Most inputs are encoded in memory from four-coloured
 * quadrants, so the expected colour at a given place is known; the damaged ones are made by
 * cutting such files short or by overwriting the size in their headers. Pixels are compared
 * exactly where the format is lossless and within a tolerance where it is not. The last test skips
 * the picture decoder and gives Exif segments straight to the orientation parser.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"
#include "pictures/picture_atlas.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/allocation_counter.h"

namespace {

const FixtureRgb kGreen = {0, 200, 0};

// One colour throughout, so neither the JPEG's loss nor a reduced decoding scale moves a sample
// far, and a test can look at any pixel.
std::vector<unsigned char> plainJpeg(int width, int height, int orientation = 0,
                                     bool bigEndian = false) {
    const FixtureRgb all[4] = {kGreen, kGreen, kGreen, kGreen};
    return encodeFixtureJpeg(quadrantPixels(width, height, all), width, height, orientation,
                             bigEndian);
}

// A JPEG whose frame header claims another size; the data after it no longer fits, which does
// not matter to a load that must refuse it from the header alone.
std::vector<unsigned char> withClaimedSize(std::vector<unsigned char> jpeg, unsigned width,
                                           unsigned height) {
    // FF C0 marks a baseline frame header. After the marker come two bytes of length and one of
    // precision, so the height starts at i + 5 and the width at i + 7, high byte first: 60000 is
    // 0xEA60, written EA 60. Only the first such header is changed, and a file without one comes
    // back as it was.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    }
    return jpeg;
}

// A lossless WebP whose header (VP8L: a signature byte, then 14 bits of width - 1 and 14 of
// height - 1) claims the most the format allows, 16384 × 16384.
std::vector<unsigned char> webpClaimingLargest(std::vector<unsigned char> webp) {
    // Starts behind the 12-byte RIFF header. From the chunk's name at i, four bytes of name and
    // four of length put the signature at i + 8 and the 28 size bits at i + 9. They fill three
    // bytes and the low half of a fourth; OR with 0x0F sets that half and keeps the other four
    // bits, which are not part of the size. Fourteen ones are 16383, and the stored value is one
    // less than the size: 16384.
    for (std::size_t i = 12; i + 13 < webp.size(); ++i) {
        if (std::memcmp(webp.data() + i, "VP8L", 4) == 0) {
            webp[i + 9] = 0xFF;
            webp[i + 10] = 0xFF;
            webp[i + 11] = 0xFF;
            webp[i + 12] = static_cast<unsigned char>(webp[i + 12] | 0x0F);
            break;
        }
    }
    return webp;
}

// A HEIF file whose image spatial extents property (ispe: version and flags, then width and
// height, 32 bits each) claims another size.
std::vector<unsigned char> withClaimedIspe(std::vector<unsigned char> heif, std::uint32_t width,
                                           std::uint32_t height) {
    // From the property's name at i, four bytes of name and four of version and flags put the
    // width at i + 8 and the height at i + 12, high byte first: 60000 becomes 00 00 EA 60. There
    // is no break after a match, so the property is rewritten wherever it occurs and no occurrence
    // keeps the true size.
    for (std::size_t i = 0; i + 16 < heif.size(); ++i) {
        if (std::memcmp(heif.data() + i, "ispe", 4) == 0) {
            for (int b = 0; b < 4; ++b) {
                heif[i + 8 + static_cast<std::size_t>(b)] =
                    static_cast<unsigned char>(width >> (24 - 8 * b));
                heif[i + 12 + static_cast<std::size_t>(b)] =
                    static_cast<unsigned char>(height >> (24 - 8 * b));
            }
        }
    }
    return heif;
}

// The start of an MP4 video: an ISO media file, but no HEIF brand.
std::vector<unsigned char> mp4Start() {
    // One complete 24-byte ftyp box: its length, its type, the major brand isom, a minor version,
    // then the compatible brands isom and iso2. The zeros after it only give the file some length.
    static const unsigned char kStart[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                                             0, 0, 2, 0,  'i', 's', 'o', 'm', 'i', 's', 'o', '2'};
    std::vector<unsigned char> mp4(200, 0);
    std::memcpy(mp4.data(), kStart, sizeof kStart);
    return mp4;
}

// The count must not exceed the size of bytes, as the end of the range is not checked.
std::vector<unsigned char> firstBytes(const std::vector<unsigned char>& bytes, std::size_t count) {
    return std::vector<unsigned char>(bytes.data(), bytes.data() + count);
}

// The limits for scale 1 ask for enough pixels to fill a cell of 128 × 192 after the crop to its
// 2:3 shape. The decoder should pick the strongest reduction that still leaves that many, and not
// enlarge a picture that is too small to begin with.
TEST(PictureDecode, JpegsDecodeAtTheSmallestScaleThatStillCoversTheCell) {
    struct Case {
        int width, height, decodedWidth, decodedHeight;
    };
    const Case cases[] = {
        {2048, 1536, 256, 192},  // 1/8: the 2:3 crop is 128 × 192, just enough
        {1000, 1500, 250, 375},  // 1/8 gives a crop 125 wide: 1/4
        {1024, 1024, 256, 256},  // 1/4: 1/8 would give a crop 128 × 128, too short
        {100, 100, 100, 100},    // smaller than the cell: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<unsigned char> jpeg = plainJpeg(c.width, c.height);
        DecodedPicture decoded;
        std::string problem;
        ASSERT_TRUE(
            decodePicture(jpeg.data(), jpeg.size(), pictureCellLimits(1), &decoded, &problem))
            << problem;
        EXPECT_EQ(decoded.width, c.decodedWidth);
        EXPECT_EQ(decoded.height, c.decodedHeight);
        EXPECT_EQ(decoded.components, 3);
        ASSERT_EQ(decoded.samples.size(), static_cast<std::size_t>(c.decodedWidth) *
                                              static_cast<std::size_t>(c.decodedHeight) * 3);
        // Dividing by 3 and multiplying again lands on a pixel's red sample, whatever the pixel
        // count: five pixels have 15 samples, half is 7, rounded down to 6, the start of the third
        // pixel. Green is then at middle + 1.
        const std::size_t middle = decoded.samples.size() / 2 / 3 * 3;
        EXPECT_NEAR(decoded.samples[middle + 1], kGreen.g, 4);
        EXPECT_NEAR(decoded.samples[middle], kGreen.r, 4);
    }
}

// Decoding has to carry the Exif value along unchanged, since the picture is turned only later,
// when it is drawn into its cell. Each of the eight values is tried in both byte orders that Exif
// allows, II (low byte first) and MM (high byte first).
TEST(PictureDecode, AJpegKeepsTheOrientationItsExifRecords) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(orientation) + (bigEndian ? " MM" : " II"));
            const std::vector<unsigned char> jpeg = plainJpeg(64, 48, orientation, bigEndian);
            DecodedPicture decoded;
            std::string problem;
            ASSERT_TRUE(
                decodePicture(jpeg.data(), jpeg.size(), pictureCellLimits(1), &decoded, &problem));
            EXPECT_EQ(decoded.orientation, orientation);
        }
    }
}

// PNG loses nothing, so the samples must equal the source byte for byte. The fourth quadrant's 10,
// 20, 30 differ from one another, so swapped channels would show.
TEST(PictureDecode, APngDecodesToItsColoursAtFullSize) {
    const FixtureRgb quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    const std::vector<unsigned char> rgb = quadrantPixels(30, 20, quadrants);
    const std::vector<unsigned char> png = encodeFixturePng(rgb, 30, 20);
    DecodedPicture decoded;
    std::string problem;
    ASSERT_TRUE(decodePicture(png.data(), png.size(), pictureCellLimits(1), &decoded, &problem))
        << problem;
    EXPECT_EQ(decoded.width, 30);
    EXPECT_EQ(decoded.height, 20);
    EXPECT_EQ(decoded.orientation, 1);
    EXPECT_EQ(decoded.samples, rgb);
}

// Sixteen-bit PNGs are at times read as linear light, which brightens the middle tones. With a
// gamma of 2.2, 120 becomes 255 × (120 / 255)^(1 / 2.2), about 181. The test wants that only where
// the file itself declares linear samples.
TEST(PictureDecode, A16BitPngThatSaysNothingOfItsColoursIsTakenAsSrgb) {
    // Top half (120, 255, 0), bottom half grey 120: a linear reading shows both as 181.
    const FixtureRgb quadrants[4] = {
        {120, 255, 0}, {120, 255, 0}, {120, 120, 120}, {120, 120, 120}};
    const std::vector<unsigned char> rgb = quadrantPixels(16, 8, quadrants);
    struct Case {
        const char* chunk;
        int shown;  // what 120 becomes
    };
    const Case cases[] = {{"", 120}, {"sRGB", 120}, {"gAMA", 181}};  // gAMA: linear, honoured
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::vector<unsigned char> png = encodeFixturePng16(rgb, 16, 8, c.chunk);
        DecodedPicture decoded;
        std::string problem;
        ASSERT_TRUE(decodePicture(png.data(), png.size(), pictureCellLimits(1), &decoded, &problem))
            << problem;
        ASSERT_EQ(decoded.samples.size(), rgb.size());
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            // A gamma curve leaves 0 and 255 where they are, so 120 is the only source value whose
            // expected result depends on the chunk.
            const int wanted = rgb[i] == 120 ? c.shown : rgb[i];
            ASSERT_NEAR(decoded.samples[i], wanted, 1) << i;
        }
    }
}

// Whatever way the four inks are stored, the decoder must hand back three-component RGB close to
// the source. An ink convention read the wrong way round would give far more than the 6 levels of
// error allowed here.
TEST(PictureDecode, CmykAndYcckJpegsShowTheirColours) {
    const FixtureRgb quadrants[4] = {{200, 30, 40}, {20, 160, 60}, {40, 60, 220}, {250, 250, 250}};
    const std::vector<unsigned char> rgb = quadrantPixels(64, 48, quadrants);
    for (FixtureInks inks :
         {FixtureInks::CmykAdobe, FixtureInks::YcckAdobe, FixtureInks::CmykPlain}) {
        SCOPED_TRACE(static_cast<int>(inks));
        const std::vector<unsigned char> jpeg = encodeFixtureInkJpeg(rgb, 64, 48, inks);
        DecodedPicture decoded;
        std::string problem;
        ASSERT_TRUE(
            decodePicture(jpeg.data(), jpeg.size(), pictureCellLimits(1), &decoded, &problem))
            << problem;
        ASSERT_EQ(decoded.components, 3);
        ASSERT_EQ(decoded.samples.size(), rgb.size());
        // Each quadrant's middle, away from the blocks that straddle two colours.
        const int middles[4][2] = {{16, 12}, {48, 12}, {16, 36}, {48, 36}};
        // The position becomes a sample index row by row: (48, 36) is (36 × 64 + 48) × 3 = 7056.
        for (const auto& at : middles) {
            const std::size_t i =
                (static_cast<std::size_t>(at[1]) * 64 + static_cast<std::size_t>(at[0])) * 3;
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_NEAR(decoded.samples[i + c], rgb[i + c], 6) << at[0] << ", " << at[1];
            }
        }
    }
}

// Whether each quadrant's middle shows the colour wanted there (top-left, top-right,
// bottom-left, bottom-right), within a lossy codec's error.
::testing::AssertionResult showsQuadrants(const DecodedPicture& decoded,
                                          const FixtureRgb (&wanted)[4], int tolerance) {
    // Comes first because the loop below computes pointers into the samples from the width and
    // height alone.
    if (decoded.components != 3 ||
        decoded.samples.size() != static_cast<std::size_t>(decoded.width * decoded.height * 3)) {
        return ::testing::AssertionFailure() << "not RGB of its size";
    }
    for (int q = 0; q < 4; ++q) {
        // A quarter of the side, plus half a side for the right or lower quadrants. At 64 × 48
        // this gives x 16 or 48 and y 12 or 36. It uses the decoded size, so it also fits a
        // picture that was turned to 48 × 64.
        const int x = decoded.width / 4 + (q % 2) * decoded.width / 2;
        const int y = decoded.height / 4 + (q / 2) * decoded.height / 2;
        const unsigned char* p =
            decoded.samples.data() + (static_cast<std::size_t>(y * decoded.width + x)) * 3;
        const int got[3] = {p[0], p[1], p[2]};
        const int want[3] = {wanted[q].r, wanted[q].g, wanted[q].b};
        for (int c = 0; c < 3; ++c) {
            // The tolerance holds for each channel by itself; the first one beyond it ends the
            // check, and the message gives the whole pixel.
            if (std::abs(got[c] - want[c]) > tolerance) {
                return ::testing::AssertionFailure()
                       << "quadrant " << q << ": " << got[0] << ", " << got[1] << ", " << got[2];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

const FixtureRgb kRed = {220, 20, 30};
const FixtureRgb kLime = {40, 200, 40};
const FixtureRgb kNavy = {20, 40, 160};
const FixtureRgb kPale = {240, 230, 200};
const FixtureRgb kBlack = {0, 0, 0};
// In the order top-left, top-right, bottom-left, bottom-right, which is also the order
// showsQuadrants expects.
const FixtureRgb kStored[4] = {kRed, kLime, kNavy, kPale};

// The four kinds must all come out as 64 × 48 RGB without transparency. Only the lossy one is
// allowed an error; the others have to match exactly, and the animated one has to yield its first
// frame.
TEST(PictureDecode, WebpLossyLosslessTransparentAndAnimatedShowTheirFirstPicture) {
    const std::vector<unsigned char> rgb = quadrantPixels(64, 48, kStored);
    struct Case {
        const char* name;
        FixtureWebp kind;
        FixtureRgb shown[4];
        int tolerance;
    };
    const Case cases[] = {
        {"lossy", FixtureWebp::Lossy, {kRed, kLime, kNavy, kPale}, 10},
        {"lossless", FixtureWebp::Lossless, {kRed, kLime, kNavy, kPale}, 0},
        // The transparent left half shows over black.
        {"alpha", FixtureWebp::LosslessHalfTransparent, {kBlack, kLime, kBlack, kPale}, 0},
        {"animated", FixtureWebp::Animated, {kRed, kLime, kNavy, kPale}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> webp = encodeFixtureWebp(rgb, 64, 48, c.kind);
        ASSERT_FALSE(webp.empty());
        DecodedPicture decoded;
        std::string problem;
        ASSERT_TRUE(
            decodePicture(webp.data(), webp.size(), pictureCellLimits(1), &decoded, &problem))
            << problem;
        EXPECT_EQ(decoded.width, 64);
        EXPECT_EQ(decoded.height, 48);
        EXPECT_EQ(decoded.orientation, 1);
        EXPECT_TRUE(showsQuadrants(decoded, c.shown, c.tolerance));
    }
}

// A HEIF file can state its rotation as a transform, in its Exif, or in both. The rotation must
// take effect once: either the decoded pixels are already turned and the orientation is 1, or they
// are as stored and the orientation still says 6.
TEST(PictureDecode, HeicAndAvifAreTurnedOnceByTheirTransformOrTheirExif) {
    // Stored 64 × 48; orientation 6 shows it turned a quarter clockwise, 48 × 64, with the
    // stored bottom-left quadrant at the top-left.
    const std::vector<unsigned char> rgb = quadrantPixels(64, 48, kStored);
    const FixtureRgb upright[4] = {kRed, kLime, kNavy, kPale};
    // A quarter turn clockwise moves the stored bottom-left (navy) to the top-left, the top-left
    // (red) to the top-right, the bottom-right (pale) to the bottom-left and the top-right (lime)
    // to the bottom-right.
    const FixtureRgb turned[4] = {kNavy, kRed, kPale, kLime};
    struct Case {
        const char* name;
        int transform, exif;
        bool turnedByDecoder;  // libheif turns the pixels; else the orientation is left to show
        int orientation;
    };
    // The third case is the delicate one: both places say 6, the transform is applied, and the
    // Exif value must then be dropped. Passing on 6 there would turn the picture a second time
    // when it is drawn.
    const Case cases[] = {
        {"plain", 1, 0, false, 1},
        {"irot", 6, 0, true, 1},
        {"irot and the same Exif, as a phone writes", 6, 6, true, 1},
        {"Exif only", 1, 6, false, 6},
    };
    for (bool avif : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(avif ? "AVIF " : "HEIC ") + c.name);
            const std::vector<unsigned char> file =
                encodeFixtureHeif(rgb, 64, 48, avif, c.transform, c.exif);
            ASSERT_FALSE(file.empty()) << "the encoder failed";
            DecodedPicture decoded;
            std::string problem;
            ASSERT_TRUE(
                decodePicture(file.data(), file.size(), pictureCellLimits(1), &decoded, &problem))
                << problem;
            // Width and height swap only if the pixels themselves were turned. With Exif alone the
            // picture keeps its stored 64 × 48 and its stored quadrants.
            EXPECT_EQ(decoded.width, c.turnedByDecoder ? 48 : 64);
            EXPECT_EQ(decoded.height, c.turnedByDecoder ? 64 : 48);
            EXPECT_EQ(decoded.orientation, c.orientation);
            EXPECT_TRUE(showsQuadrants(decoded, c.turnedByDecoder ? turned : upright, 16));
        }
    }
}

// Each bad file must fail with a one-line reason and without leaving pixels behind. The inputs
// fall into three groups: files of another kind, files that stop too early, and files whose header
// claims a size beyond what is accepted.
TEST(PictureDecode, WhatIsNoUsablePictureIsRefusedWithItsReason) {
    // Sound files of 300 × 200, one for each format or variant, from which the damaged cases below
    // are cut or altered.
    const std::vector<unsigned char> goodJpeg = plainJpeg(300, 200);
    const FixtureRgb all[4] = {kGreen, kGreen, kGreen, kGreen};
    const std::vector<unsigned char> goodPng =
        encodeFixturePng(quadrantPixels(300, 200, all), 300, 200);
    const std::vector<unsigned char> smallRgb = quadrantPixels(300, 200, all);
    const std::vector<unsigned char> goodWebp =
        encodeFixtureWebp(smallRgb, 300, 200, FixtureWebp::Lossy);
    const std::vector<unsigned char> goodLosslessWebp =
        encodeFixtureWebp(smallRgb, 300, 200, FixtureWebp::Lossless);
    const std::vector<unsigned char> goodAnimatedWebp =
        encodeFixtureWebp(smallRgb, 300, 200, FixtureWebp::Animated);
    const std::vector<unsigned char> goodHeic = encodeFixtureHeif(smallRgb, 300, 200, false);
    const std::vector<unsigned char> goodAvif = encodeFixtureHeif(smallRgb, 300, 200, true);
    // If an encoder gave nothing, the truncated cases made from its output would be empty files,
    // and would no longer test truncation.
    ASSERT_FALSE(goodHeic.empty());
    ASSERT_FALSE(goodAvif.empty());
    const std::string text = "just some words, in a file called picture.jpg\n";
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"text", std::vector<unsigned char>(text.begin(), text.end()),
         "not a JPEG, PNG, WebP, HEIC or AVIF"},
        {"empty", {}, "empty file"},
        {"truncated jpeg", firstBytes(goodJpeg, goodJpeg.size() / 2), "Premature end of JPEG file"},
        {"jpeg start only", firstBytes(goodJpeg, 3), ""},
        {"jpeg claiming 60000 x 60000", withClaimedSize(goodJpeg, 60000, 60000), "too large"},
        {"png claiming 20000 x 20000", pngClaimingSize(20000, 20000), "too large"},
        {"truncated png", firstBytes(goodPng, goodPng.size() / 2), ""},
        {"png header only", pngHeaderOnly(300, 200), ""},
        {"truncated lossy webp", firstBytes(goodWebp, goodWebp.size() / 2), "WebP"},
        {"webp header only", firstBytes(goodWebp, 30), "WebP"},
        {"webp claiming 16384 x 16384", webpClaimingLargest(goodLosslessWebp), "too large"},
        {"truncated animated webp", firstBytes(goodAnimatedWebp, goodAnimatedWebp.size() * 2 / 3),
         "WebP"},
        {"truncated heic", firstBytes(goodHeic, goodHeic.size() * 2 / 3), "damaged HEIF picture"},
        {"heic claiming 60000 x 60000", withClaimedIspe(goodHeic, 60000, 60000), "too large"},
        {"truncated avif", firstBytes(goodAvif, goodAvif.size() * 2 / 3), "damaged AVIF picture"},
        {"avif claiming 60000 x 60000", withClaimedIspe(goodAvif, 60000, 60000), "too large"},
        {"ftyp of another brand", mp4Start(), "not a JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so that no samples or message from an earlier one can affect the
        // checks.
        DecodedPicture decoded;
        std::string problem;
        // For the empty case the size is 0 and data() may be null, so the decoder has to look at
        // the size before it reads a byte.
        EXPECT_FALSE(decodePicture(c.bytes.data(), c.bytes.size(), pictureCellLimits(1), &decoded,
                                   &problem));
        EXPECT_FALSE(problem.empty());
        // The reason need only occur somewhere in the message, which leaves room for details
        // around it.
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line: " << problem;
        // Matters most for truncated files, where some rows may have been decoded before the
        // error: a refusal must not hand over a partial picture.
        EXPECT_TRUE(decoded.samples.empty());
    }
}

// Under a tight memory limit, the buffer for a picture's pixels is what fails first: the
// picture is refused, saying so and its size, and nothing escapes the decoder that would end
// the process. Allocations from 3 MB on fail here, and 1200 × 1000 RGB needs 3.6 MB.
TEST(PictureDecode, APictureWhosePixelsFindNoMemoryIsRefusedSayingSo) {
    // 1200 × 1000 × 3 is 3600000 bytes, above the 3 × 1048576 = 3145728 from which allocations are
    // refused. A much smaller picture would fit below that limit and decode without trouble.
    const FixtureRgb all[4] = {kGreen, kGreen, kGreen, kGreen};
    const std::vector<unsigned char> rgb = quadrantPixels(1200, 1000, all);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"jpeg", encodeFixtureJpeg(rgb, 1200, 1000)},
        {"png", encodeFixturePng(rgb, 1200, 1000)},
        {"16-bit png", encodeFixturePng16(rgb, 1200, 1000, "")},
        {"lossy webp", encodeFixtureWebp(rgb, 1200, 1000, FixtureWebp::Lossy)},
        {"webp with alpha",
         encodeFixtureWebp(rgb, 1200, 1000, FixtureWebp::LosslessHalfTransparent)},
        {"animated webp", encodeFixtureWebp(rgb, 1200, 1000, FixtureWebp::Animated)},
        {"heic", encodeFixtureHeif(rgb, 1200, 1000, false)},
        {"avif", encodeFixtureHeif(rgb, 1200, 1000, true)},
    };
    // The whole picture, not a reduction of it.
    DecodeLimits limits = pictureCellLimits(1);
    // With the cell's own limits a JPEG could be decoded at a reduced scale. At half size it needs
    // 600 × 500 × 3 = 900000 bytes, which stays below the refused size, and the failure under test
    // would not occur.
    limits.minWidth = 1200;
    limits.minHeight = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        DecodedPicture decoded;
        std::string problem;
        bool ok = true;
        {
            // The inner block keeps the refusal to this one call. The checks after it, and the
            // second decoding that must succeed, run with memory available again.
            const RefusedAllocations refused(3u << 20);
            ok = decodePicture(c.bytes.data(), c.bytes.size(), limits, &decoded, &problem);
        }
        EXPECT_FALSE(ok);
        // The same full text for each format, so a codec library's own wording for the failure
        // must not come through. The size named is the whole picture's.
        EXPECT_EQ(problem, "not enough memory for the picture (1200 \u00d7 1000)");
        // The set-up: with the memory there, it decodes.
        EXPECT_TRUE(decodePicture(c.bytes.data(), c.bytes.size(), limits, &decoded, &problem))
            << problem;
    }
}

// Takes the Exif segment out of a real JPEG, confirms that it reads as 6, then shortens it and
// alters single bytes. As the intact value is 6, an answer of 1 shows that the damage was noticed
// and not that the default happened to match.
TEST(ExifOrientation, AnythingButAWellFormedOrientationEntryIsUpright) {
    const std::vector<unsigned char> jpeg = plainJpeg(16, 16, 6);
    // The APP1 segment's content, after its marker and length.
    std::size_t start = 0;
    // FF E1 is the APP1 marker. Two bytes of marker and two of length are skipped, so start is at
    // least 4 once a segment is found, and 0 can stand for none.
    for (std::size_t i = 0; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xE1) {
            start = i + 4;
            break;
        }
    }
    ASSERT_NE(start, 0u);
    // The length is stored high byte first and counts its own two bytes, hence the 2 taken off: a
    // stored 00 2E is 46, leaving 44 bytes of content.
    const std::size_t length =
        static_cast<std::size_t>(jpeg[start - 2] << 8 | jpeg[start - 1]) - 2u;
    const std::vector<unsigned char> segment(jpeg.begin() + static_cast<long>(start),
                                             jpeg.begin() + static_cast<long>(start + length));
    ASSERT_EQ(exifOrientation(segment.data(), segment.size()), 6);

    // Every shortening ends inside the header, the directory or the entry.
    for (std::size_t cut = 0; cut < segment.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly cut bytes, so the rest of the segment is not there behind the end the
        // parser is told.
        const std::vector<unsigned char> shorter(segment.begin(),
                                                 segment.begin() + static_cast<long>(cut));
        const int found = exifOrientation(shorter.data(), shorter.size());
        EXPECT_TRUE(found == 1 || found == 6) << found;
        // The value takes bytes 36 and 37, and with two entries of 12 bytes the directory's
        // closing four-byte offset ends the segment at 44. Below 38, which is 44 - 6, part of the
        // value or something before it is missing and the answer must be 1. From 38 on only
        // padding and that offset are cut, so the parser may give either answer.
        if (cut < segment.size() - 6) {
            EXPECT_EQ(found, 1);
        }
    }
    // One byte to overwrite in an otherwise intact segment, so each case breaks a single rule of
    // the format.
    struct Change {
        const char* name;
        std::size_t at;
        unsigned char value;
    };
    // Offsets in the segment: "Exif\0\0" 0-5, byte order 6-7, 42 at 8, the directory's offset
    // at 10-13 (13 its highest byte), the directory at 14,
    // its second entry (the orientation) at 28, its value at 36.
    const Change changes[] = {
        {"not Exif", 0, 'X'},   {"no byte order", 6, 'X'},
        {"not 42", 8, 43},      {"directory far away", 13, 0x7F},
        {"value 0", 36, 0},     {"value 9", 36, 9},
        {"not a short", 30, 4},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Starts again from the intact segment each time, so the changes do not add up. The
        // segment is in low-byte-first order: byte 36 alone sets the value, and 0x7F at 13 gives
        // an offset of more than two thousand million, far past the end.
        std::vector<unsigned char> changed = segment;
        changed[change.at] = change.value;
        EXPECT_EQ(exifOrientation(changed.data(), changed.size()), 1);
    }
}

}  // namespace
