// Runs the real Wayland saver on cage, the kiosk compositor, headless: no layer shell, so the
// saver covers the output with a fullscreen xdg-shell window, and cage's first configure of it
// is 0 x 0, which leaves the size to the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/support/saver_process.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/saver_pictures.h"

namespace {

constexpr double kPictureSeconds = 30.0;
constexpr double kExitSeconds = 20.0;
// cage's one headless output.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Share of the pixels right of x or below y that are black, cage's own background.
double shareBlackOutside(const Image& shot, int x, int y) {
    size_t black = 0;
    size_t all = 0;
    for (int row = 0; row < shot.height; ++row) {
        for (int column = row < y ? x : 0; column < shot.width; ++column) {
            const unsigned char* pixel = shot.at(column, row);
            if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) ++black;
            ++all;
        }
    }
    return all == 0 ? 1.0 : static_cast<double>(black) / static_cast<double>(all);
}

class CageSaver : public ::testing::Test {
protected:
    void TearDown() override { stopCompositor(compositor_); }
    Compositor compositor_;
};

TEST_F(CageSaver, ItsFirstFrameCoversTheWholeOutputThoughTheFirstConfigureIsZeroByZero) {
    std::string problem;
    ASSERT_TRUE(startCage(&compositor_, &problem)) << problem;
    Image empty;
    ASSERT_TRUE(screenshot(compositor_, "HEADLESS-1", &empty));
    ASSERT_EQ(empty.width, kWidth);
    ASSERT_EQ(empty.height, kHeight);
    ASSERT_GT(shareBlackOutside(empty, 0, 0), 0.99) << "cage shows more than its background";

    SaverProcess saver;
    for (const auto& variable : compositorVariables(compositor_)) {
        saver.setVariable(variable.first, variable.second);
    }
    ASSERT_TRUE(saver.start({}));
    // The first picture it shows: a window's default size would leave all but the top left
    // 800 x 600 black.
    Image first;
    bool shown = false;
    const double deadline = secondsNow() + kPictureSeconds;
    while (!shown && secondsNow() < deadline && saver.running()) {
        shown = screenshot(compositor_, "HEADLESS-1", &first) && coarseColourCount(first) >= 16;
    }
    ASSERT_TRUE(shown) << saver.errors();
    EXPECT_LT(shareBlackOutside(first, 800, 600), 0.05);

    saver.signal(SIGTERM);
    EXPECT_TRUE(endedBySignal(saver, SIGTERM, kExitSeconds));
}

}  // namespace
