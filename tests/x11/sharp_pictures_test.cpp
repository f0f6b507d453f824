// The user's pictures stay sharp on large screens: the real saver on the root window of an Xvfb
// of the test's own, at 1920 × 1080 and at 3840 × 2160, showing a folder whose one picture is
// fine black and white stripes. Drawn into the base cells of 128 × 192 texels, the stripes
// average to an even grey; in cells as large as the cards, they stay stripes on the screen.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pictures/picture_fixtures.h"
#include "tests/support/saver_process.h"
#include "tests/x11/private_x_server.h"

namespace {

// Stripes six pixels wide, black and white by turns, down a picture of the cards' shape: twelve
// pixels a pair, which a base cell (a texel for every 12 pixels) turns into grey, and a cell of
// 384 or 512 texels into a pattern of three or four texels.
constexpr int kStripesWidth = 1536;
constexpr int kStripesHeight = 2304;

std::vector<unsigned char> stripePixels() {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(kStripesWidth) * kStripesHeight * 3);
    for (int y = 0; y < kStripesHeight; ++y) {
        for (int x = 0; x < kStripesWidth; ++x) {
            const unsigned char v = (x / 6) % 2 == 0 ? 0 : 255;
            rgb.insert(rgb.end(), {v, v, v});
        }
    }
    return rgb;
}

struct Grey {
    int value;
    bool grey;
};

// The screen's pixels as grey levels, and whether each is grey at all (the background's
// colours are not).
std::vector<Grey> rootGreys(Display* display, int width, int height) {
    std::vector<Grey> greys;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return greys;
    greys.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int r = static_cast<int>((pixel >> 16) & 0xff);
            const int g = static_cast<int>((pixel >> 8) & 0xff);
            const int b = static_cast<int>(pixel & 0xff);
            const int spread = std::max({r, g, b}) - std::min({r, g, b});
            greys.push_back({(r + g + b) / 3, spread < 32});
        }
    }
    XDestroyImage(image);
    return greys;
}

// The pixels that start a stretch of eight grey pixels, along a row or down a column (a card
// turned a quarter shows its stripes across), in which the level crosses from below 80 to above
// 175 or back at least twice: stripes, which an even grey and the smooth background never show.
long stripedPixels(const std::vector<Grey>& greys, int width, int height) {
    constexpr int kStretch = 8;
    const auto crossings = [&](int x, int y, int dx, int dy) {
        int count = 0;
        int side = 0;  // -1 dark, 1 light, 0 neither yet
        for (int i = 0; i < kStretch; ++i) {
            const Grey& p =
                greys[static_cast<std::size_t>(y + i * dy) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x + i * dx)];
            if (!p.grey) return 0;
            const int now = p.value < 80 ? -1 : p.value > 175 ? 1 : 0;
            if (now != 0 && side != 0 && now != side) ++count;
            if (now != 0) side = now;
        }
        return count;
    };
    long striped = 0;
    for (int y = 0; y + kStretch < height; y += 2) {
        for (int x = 0; x + kStretch < width; x += 2) {
            if (crossings(x, y, 1, 0) >= 2 || crossings(x, y, 0, 1) >= 2) ++striped;
        }
    }
    return striped;
}

class SharpPictures : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SharpPictures, FineStripesStayStripesOnTheCards) {
    const int width = GetParam().first;
    const int height = GetParam().second;
    PrivateXServer server;
    ASSERT_TRUE(server.start(
        {"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"}));
    const std::string folder = makeFixtureFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(writeFixtureFile(folder + "/stripes.png",
                                 encodeFixturePng(stripePixels(), kStripesWidth, kStripesHeight)));
    SaverProcess saver;
    saver.useDisplay(server.name());
    saver.setVariable("HOME", folder);
    ASSERT_TRUE(saver.start({"-root", "-images", folder}));

    // A card's worth of stripes: a card at its smallest covers about a fiftieth of the screen's
    // height squared; a sample on every second pixel both ways sees a quarter of its pixels.
    const long wanted = static_cast<long>(height) * height / 50 / 4 / 4;
    long best = 0;
    const double deadline = secondsNow() + 120.0;
    while (best < wanted && secondsNow() < deadline && saver.running()) {
        const std::vector<Grey> greys = rootGreys(server.display(), width, height);
        if (!greys.empty()) best = std::max(best, stripedPixels(greys, width, height));
        if (best < wanted) pause(0.2);
    }
    EXPECT_GE(best, wanted) << "the saver said:\n" << saver.errors();
    RecordProperty("striped", static_cast<int>(best));
    std::printf("striped sample pixels: %ld (a card's worth: %ld)\n", best, wanted);
    saver.signal(SIGTERM);
    int status = 0;
    EXPECT_TRUE(saver.waitForExit(20.0, &status));
    EXPECT_EQ(saver.errors(), "");
    removeFixtureFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(LargeScreens, SharpPictures,
                         ::testing::Values(std::make_pair(1920, 1080), std::make_pair(3840, 2160)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& screen) {
                             return std::to_string(screen.param.first) + "x" +
                                    std::to_string(screen.param.second);
                         });

}  // namespace
