/*
 * Checks how screens are cut into card-shaped regions, how those cuts fill a picture atlas, and
 * how the loader hands such an atlas to the scene. The atlas tests build synthetic desktops of
 * solid colour blocks, run them through the code under test and count which block colours come out
 * in the opaque parts of the cells. The loader tests start a real worker, pass what it has ready
 * to a scene from the test's own thread, and read the worker's messages through a pipe. Atlases
 * made directly here are raw arrays that the test frees itself.
 */
#include "pictures/desktop_atlas.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/picture_atlas.h"
#include "pictures/picture_loader.h"
#include "scene/cereal_scene.h"
#include "tests/pictures/desktop_blocks.h"
#include "tests/pictures/loader_waits.h"

namespace {

// Marks the pixels of each screen that some region holds; counts those left out.
long pixelsLeftOut(const std::vector<ScreenSize>& screens, const std::vector<ScreenRegion>& regions,
                   std::size_t screen) {
    const ScreenSize& size = screens[screen];
    std::vector<bool> covered(static_cast<std::size_t>(size.width) *
                              static_cast<std::size_t>(size.height));
    // Flags are set rather than counted, so overlapping regions do no harm: a pixel held twice
    // still counts as covered once.
    for (const ScreenRegion& region : regions) {
        if (region.screen != static_cast<int>(screen)) continue;
        for (int y = region.top; y < region.top + region.height; ++y) {
            for (int x = region.left; x < region.left + region.width; ++x) {
                covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                        static_cast<std::size_t>(x)] = true;
            }
        }
    }
    long left = 0;
    for (bool held : covered) left += held ? 0 : 1;
    return left;
}

// Regions may overlap but must together cover each screen, stay inside it and have the cell's 2:3
// shape. The shape is compared by cross-multiplying to stay in integers: one pixel of width
// changes the left product by the cell height, 192, which is exactly the tolerance. A region of
// 100 × 150 gives 19200 on both sides; 101 × 150 gives 19392 against 19200 and still passes.
TEST(DesktopRegions, SixteenCellShapedRegionsCoverEveryPixelOfEveryScreen) {
    struct Case {
        const char* name;
        std::vector<ScreenSize> screens;
        std::vector<int> regionsPerScreen;
    };
    // The expected counts add up to 16 in each case, however many screens share them. A screen
    // without pixels gets no region, and equal screens that cannot share evenly give the extra
    // region to the first: 6, 5, 5.
    const Case cases[] = {
        {"landscape", {{1920, 1080}}, {16}},
        {"portrait", {{1080, 1920}}, {16}},
        {"four by three", {{1024, 768}}, {16}},
        {"odd sizes", {{1366, 769}}, {16}},
        {"tiny", {{7, 5}}, {16}},
        {"two outputs", {{1920, 1080}, {1280, 1024}}, {10, 6}},
        {"a small one beside a large one", {{3840, 2160}, {640, 480}}, {14, 2}},
        {"an empty one", {{0, 0}, {800, 600}}, {0, 16}},
        {"three outputs", {{800, 600}, {800, 600}, {800, 600}}, {6, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ScreenRegion> regions = desktopRegions(c.screens);
        std::vector<int> perScreen(c.screens.size(), 0);
        for (const ScreenRegion& region : regions) {
            // These two are fatal because the screen number indexes perScreen and the case's
            // screens just below.
            ASSERT_GE(region.screen, 0);
            ASSERT_LT(region.screen, static_cast<int>(c.screens.size()));
            ++perScreen[static_cast<std::size_t>(region.screen)];
            const ScreenSize& screen = c.screens[static_cast<std::size_t>(region.screen)];
            EXPECT_GE(region.left, 0);
            EXPECT_GE(region.top, 0);
            EXPECT_LE(region.left + region.width, screen.width);
            EXPECT_LE(region.top + region.height, screen.height);
            // The cell's shape, to the pixel the rounding takes.
            EXPECT_NEAR(region.width * kPictureCellHeight, region.height * kPictureCellWidth,
                        kPictureCellHeight)
                << region.width << " x " << region.height;
        }
        EXPECT_EQ(perScreen, c.regionsPerScreen);
        for (std::size_t i = 0; i < c.screens.size(); ++i) {
            EXPECT_EQ(pixelsLeftOut(c.screens, regions, i), 0) << "screen " << i;
        }
    }
}

// With 20 screens for 16 cells, some must go without. The largest is placed last, at index 19, so
// a division that simply served the first sixteen screens would fail here.
TEST(DesktopRegions, MoreScreensThanCellsGiveTheLargestOneEach) {
    std::vector<ScreenSize> screens(20, ScreenSize{640, 480});
    screens[19] = {1920, 1080};
    const std::vector<ScreenRegion> regions = desktopRegions(screens);
    ASSERT_EQ(regions.size(), static_cast<std::size_t>(kPictureCellCount));
    // Although the largest screen has priority for a cell, the list does not start with it: screen
    // 0 still comes first.
    EXPECT_EQ(regions.front().screen, 0);
    bool largestHasOne = false;
    for (const ScreenRegion& region : regions) largestHasOne |= region.screen == 19;
    EXPECT_TRUE(largestHasOne);
}

DecodedPicture blockScreen(const DesktopBlocks& blocks) {
    DecodedPicture screen;
    screen.samples = desktopBlockPixels(blocks);
    screen.width = blocks.width;
    screen.height = blocks.height;
    screen.components = 3;
    return screen;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failure the caller still gets whatever the mask holds.
std::vector<unsigned char> carriedMask() {
    std::vector<unsigned char> mask;
    std::string problem;
    EXPECT_TRUE(decodeCarriedMask(&mask, &problem)) << problem;
    return mask;
}

// The colours of the cells' texels that their soft edge leaves opaque.
std::vector<int> cellColourCounts(const TextureImage& atlas) {
    // Byte offsets of the texels that count. Only the two rows of cells are scanned, not the atlas
    // rows below them, and an alpha above 200 drops the soft edge. The arithmetic uses the base
    // width, so it fits atlases of scale 1 only.
    std::vector<std::size_t> texels;
    for (int y = 0; y < 2 * kPictureCellHeight; ++y) {
        for (int x = 0; x < kPictureAtlasWidth; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * kPictureAtlasWidth + static_cast<std::size_t>(x)) *
                4;
            if (atlas.pixels[at + 3] > 200) texels.push_back(at);
        }
    }
    // Maps the dense index i back to its texel, so that the counter sees the opaque texels as one
    // continuous run of pixels.
    return desktopColourCounts(texels.size(), [&](std::size_t i, int c) {
        return static_cast<int>(atlas.pixels[texels[i] + static_cast<std::size_t>(c)]);
    });
}

TEST(DesktopAtlas, EveryBlockOfTheDesktopReachesTheCells) {
    const std::vector<unsigned char> mask = carriedMask();
    ASSERT_FALSE(mask.empty());
    struct Case {
        const char* name;
        std::vector<DesktopBlocks> screens;
    };
    // Each case shows all 16 colours exactly once. The two outputs split them: the first takes 0
    // to 7, the second starts at 8 and takes 8 to 15.
    const Case cases[] = {
        {"one screen", {{1920, 1080, 4, 4, 0}}},
        {"a portrait screen", {{768, 1366, 4, 4, 0}}},
        {"two outputs, eight blocks each", {{1280, 1024, 4, 2, 0}, {1024, 768, 4, 2, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DecodedPicture> screens;
        for (const DesktopBlocks& blocks : c.screens) screens.push_back(blockScreen(blocks));
        TextureImage atlas;
        std::string problem;
        ASSERT_TRUE(makeDesktopAtlas(screens, mask, 1, &atlas, &problem)) << problem;
        // A colour counts as shown when it covers more than 128 × 192 / 16 = 1536 texels, so a
        // thin sliver of a block is not enough.
        const std::vector<int> counts = cellColourCounts(atlas);
        // A block shows over at least a sixteenth of a cell.
        EXPECT_EQ(desktopColoursShown(counts, kPictureCellWidth * kPictureCellHeight / 16).size(),
                  static_cast<std::size_t>(kDesktopBlockColours));
        // Each cell's middle is the desktop, not the black of a cell left empty.
        for (int kind = 0; kind < kPictureCellCount; ++kind) {
            // The cell's column and row come from its number: with eight columns, cell 9 is column
            // 1, row 1, and its middle lies at (128 + 64, 192 + 96) = (192, 288).
            const int x = (kind % kPictureAtlasColumns) * kPictureCellWidth + kPictureCellWidth / 2;
            const int y =
                (kind / kPictureAtlasColumns) * kPictureCellHeight + kPictureCellHeight / 2;
            const std::size_t at =
                (static_cast<std::size_t>(y) * kPictureAtlasWidth + static_cast<std::size_t>(x)) *
                4;
            EXPECT_GT(atlas.pixels[at] + atlas.pixels[at + 1] + atlas.pixels[at + 2], 100)
                << "cell " << kind;
        }
        delete[] atlas.pixels;
    }
}

TEST(DesktopAtlas, NothingToCutIsRefusedWithAReason) {
    const std::vector<unsigned char> mask = carriedMask();
    // Its 16 samples do match 4 × 4 × 1, so the single component is what sets this picture apart
    // from a usable one.
    DecodedPicture grey;
    grey.width = 4;
    grey.height = 4;
    grey.components = 1;
    grey.samples.assign(16, 128);
    // Claims 100 × 100 RGB, which takes 30000 samples, but holds 10. It has to be refused before
    // its pixels are read.
    DecodedPicture short_;
    short_.width = 100;
    short_.height = 100;
    short_.components = 3;
    short_.samples.assign(10, 0);
    for (const std::vector<DecodedPicture>& screens :
         {std::vector<DecodedPicture>{}, std::vector<DecodedPicture>{DecodedPicture{}},
          std::vector<DecodedPicture>{grey}, std::vector<DecodedPicture>{short_}}) {
        TextureImage atlas;
        std::string problem;
        EXPECT_FALSE(makeDesktopAtlas(screens, mask, 1, &atlas, &problem));
        // A refusal leaves no array behind, which is why this loop frees nothing.
        EXPECT_EQ(atlas.pixels, nullptr);
        EXPECT_FALSE(problem.empty());
    }
}

// Both ways of supplying the screens must end the same: an atlas with all block colours waiting in
// the scene, flagged to be shown at once, and not a word in the messages.
TEST(DesktopLoader, TakesTheScreensOnceAndHandsTheirAtlasToTheSceneForTheNextFrame) {
    struct Case {
        const char* name;
        bool taken;  // by takeScreens on the worker, rather than before the start
    };
    for (const Case& c :
         {Case{"taken before the start", false}, Case{"taken by the worker", true}}) {
        SCOPED_TRACE(c.name);
        LoaderLines lines;
        ASSERT_TRUE(lines.open());
        PictureLoaderSettings settings;
        settings.changeMinutes = 0;
        settings.messages = lines.stream;
        const DecodedPicture screen = blockScreen({640, 480, 4, 4, 0});
        // Atomic because the worker increments it while the test's thread owns and later reads it.
        std::atomic<int> takes{0};
        if (c.taken) {
            // Captures the counter and the screen by reference, so the loader has to be stopped
            // before they go out of scope.
            settings.takeScreens = [&](const std::atomic<bool>&,
                                       std::vector<DecodedPicture>* screens, std::string*) {
                ++takes;
                screens->assign(1, screen);
                return true;
            };
        } else {
            settings.screens.push_back(screen);
        }
        CerealScene scene(nullptr);
        PictureLoader* loader = startPictureLoader(settings);
        ASSERT_NE(loader, nullptr);
        waitForAtlas(loader, scene);
        // Stopped before the fatal assertion below, which would otherwise leave the test with the
        // worker still running.
        stopPictureLoader(loader);
        ASSERT_TRUE(scene.waitingAtlas) << "no atlas within half a minute";
        EXPECT_TRUE(scene.waitingAtlasAtOnce);
        EXPECT_EQ(desktopColoursShown(cellColourCounts(*scene.waitingAtlas), 100).size(),
                  static_cast<std::size_t>(kDesktopBlockColours));
        EXPECT_EQ(takes.load(), c.taken ? 1 : 0);
        // A limit of 0 ms only looks at what is already in the pipe; a single byte there would
        // fail the test.
        EXPECT_EQ(lines.read(1, 0), "");
    }
}

TEST(DesktopLoader, APictureThatCannotBeTakenIsSaidOnceAndTheCarriedPicturesStay) {
    LoaderLines lines;
    ASSERT_TRUE(lines.open());
    PictureLoaderSettings settings;
    settings.changeMinutes = 0;
    settings.messages = lines.stream;
    // Fails with a reason of its own, which must turn up inside the loader's message.
    settings.takeScreens = [](const std::atomic<bool>&, std::vector<DecodedPicture>*,
                              std::string* problem) {
        problem->assign("the helper failed");
        return false;
    };
    CerealScene scene(nullptr);
    PictureLoader* loader = startPictureLoader(settings);
    ASSERT_NE(loader, nullptr);
    const std::string expected =
        "vorlane: no picture of the desktop: the helper failed; showing the carried pictures\n";
    // Returns as soon as the expected number of bytes has come; the 30000 ms only bound the wait
    // when the worker stays silent.
    std::string said = lines.read(expected.size(), 30000);
    // Nothing for the scene, and the worker then waits for a change that never comes: the
    // stop must not make it talk.
    passReadyPictures(loader, &scene);
    stopPictureLoader(loader);
    // Asks for more bytes than one message has, without waiting. A repeated or additional line is
    // appended to what was said and breaks the comparison.
    said += lines.read(expected.size() + 1, 0);
    EXPECT_EQ(said, expected);
    EXPECT_FALSE(scene.waitingAtlas);
}

}  // namespace
