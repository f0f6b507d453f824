/*
 * Renders prompt pictures in memory and judges them by their pixels, without reference images.
 * Dots are counted as separate near-white blobs, and text is found as pixels that differ from the
 * panel's colour below the field. The draw helper asks promptPictureSize for the dimensions and
 * passes them with the same scale to drawPromptPicture, as the two have to agree. The remaining
 * tests cover the pixel format, the clear corners and the sizes that are refused.
 */
#include "lock/prompt_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Widens before multiplying, so large pictures do not overflow an int. With x at 0 and y at the
// height it gives the number of pixels, which is how the buffer sizes are worked out.
std::size_t pixelIndex(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

struct Picture {
    PromptPicture picture;
    // Four bytes a pixel, top row first, with no range check: callers keep x and y inside the
    // picture. The pointer is good only as long as this picture lives.
    const unsigned char* at(int x, int y) const {
        return picture.rgba.data() + pixelIndex(x, y, picture.width) * 4;
    }
};

Picture draw(std::size_t dots, PromptState state, bool capsLock, double scale = 1.0) {
    Picture drawn;
    int width = 0;
    int height = 0;
    promptPictureSize(scale, &width, &height);
    PromptView view;
    view.dots = dots;
    view.state = state;
    view.capsLock = capsLock;
    EXPECT_TRUE(drawPromptPicture(drawn.picture, view, width, height, scale));
    return drawn;
}

// Alpha needs no test of its own: with premultiplied colours, a channel above 200 means an alpha
// above 200 too.
bool bright(const unsigned char* p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The separate blobs of near-white pixels (4-connected) in rows [top, bottom).
int brightBlobs(const Picture& drawn, int top, int bottom) {
    const int width = drawn.picture.width;
    std::vector<char> seen(pixelIndex(0, drawn.picture.height, width), 0);
    int blobs = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[pixelIndex(x, y, width)] || !bright(drawn.at(x, y))) continue;
            ++blobs;
            stack.push_back({x, y});
            // Marked when pushed and not when popped, so a pixel reached from several neighbours
            // goes on the stack once.
            seen[pixelIndex(x, y, width)] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
                for (const auto& n : next) {
                    // The fill keeps to the given rows as well, so a blob that crosses the edge
                    // counts only for its part inside.
                    if (n[0] < 0 || n[0] >= width || n[1] < top || n[1] >= bottom) continue;
                    if (seen[pixelIndex(n[0], n[1], width)] || !bright(drawn.at(n[0], n[1])))
                        continue;
                    seen[pixelIndex(n[0], n[1], width)] = 1;
                    stack.push_back({n[0], n[1]});
                }
            }
        }
    }
    return blobs;
}

// The last row with a near-white pixel: the bottom of the dots where nothing else is drawn.
int lowestBrightRow(const Picture& drawn) {
    for (int y = drawn.picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < drawn.picture.width; ++x) {
            if (bright(drawn.at(x, y))) return y;
        }
    }
    return -1;
}

bool samePixel(const unsigned char* a, const unsigned char* b) {
    for (int c = 0; c < 4; ++c) {
        // Compares alpha like the colours. The same tolerance of 24 decides in textBelow what
        // counts as text.
        if (std::abs(a[c] - b[c]) > 24) return false;
    }
    return true;
}

struct TextPixels {
    int count = 0;
    // Starts beyond any column, and right starts before the first, so the first pixel found sets
    // both. With no pixel found, right stays less than left.
    int left = 1 << 30;
    int right = -1;
};

// Pixels below `top` that differ from the panel's own colour, the outline kept out.
TextPixels textBelow(const Picture& drawn, int top, const unsigned char* panel) {
    TextPixels text;
    // In pixels and not scaled, which suits the callers, as they draw at scale 1.
    const int margin = 4;
    for (int y = top; y < drawn.picture.height - margin; ++y) {
        for (int x = margin; x < drawn.picture.width - margin; ++x) {
            const unsigned char* p = drawn.at(x, y);
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(p[c] - panel[c]));
            if (difference <= 24) continue;
            ++text.count;
            text.left = std::min(text.left, x);
            text.right = std::max(text.right, x);
        }
    }
    return text;
}

TEST(PromptPicture, ShowsOneSeparateDotPerCharacter) {
    for (double scale : {1.0, 2.0}) {
        // Includes an empty field and an exactly full one, the two ends where a count is easily
        // off by one.
        const std::size_t counts[] = {0, 1, 2, 5, 12, promptDotCapacity()};
        for (std::size_t dots : counts) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << dots << " dots");
            const Picture drawn = draw(dots, PromptState::Typing, false, scale);
            EXPECT_EQ(brightBlobs(drawn, 0, drawn.picture.height), static_cast<int>(dots));
        }
    }
    // More than fit: the field stays full and nothing spills out of it.
    const Picture full = draw(promptDotCapacity() + 50, PromptState::Typing, false);
    EXPECT_EQ(brightBlobs(full, 0, full.picture.height), static_cast<int>(promptDotCapacity()));
    EXPECT_GE(promptDotCapacity(), 16u);
}

TEST(PromptPicture, WritesEachStateInItsOwnWords) {
    EXPECT_STREQ(promptStateText(PromptState::Typing), "");
    EXPECT_STREQ(promptStateText(PromptState::Verifying), "Verifying");
    EXPECT_STREQ(promptStateText(PromptState::WrongPassword), "Wrong password");
    EXPECT_STREQ(promptStateText(PromptState::CheckFailed), "Cannot check password");
    EXPECT_STREQ(kCapsLockText, "Caps Lock on");

    // The text rows: below the field the dots are in, where the plain panel shows.
    const Picture plain = draw(3, PromptState::Typing, false);
    // Samples the panel near its bottom edge, in the middle column. It points into plain's pixels,
    // so plain has to outlive each use.
    const unsigned char* panel = plain.at(plain.picture.width / 2, plain.picture.height - 10);
    ASSERT_GT(panel[3], 128);  // the panel is there, mostly opaque
    int textTop = lowestBrightRow(plain);
    ASSERT_GT(textTop, 0);
    // Walks down from the lowest dot, a quarter of the way in from the left, until the panel's
    // colour returns: that row is below the field.
    while (textTop < plain.picture.height &&
           !samePixel(plain.at(plain.picture.width / 4, textTop), panel)) {
        ++textTop;
    }
    ASSERT_LT(textTop, plain.picture.height * 2 / 3);
    // Without a state text or Caps Lock nothing may stand out here, so what the cases below count
    // comes from their words alone.
    EXPECT_EQ(textBelow(plain, textTop, panel).count, 0);

    struct Shown {
        PromptState state;
        bool capsLock;
    };
    const Shown shown[] = {{PromptState::Verifying, false},   {PromptState::WrongPassword, false},
                           {PromptState::CheckFailed, false}, {PromptState::Typing, true},
                           {PromptState::Verifying, true},    {PromptState::WrongPassword, true}};
    std::vector<Picture> pictures;
    for (const Shown& s : shown) {
        SCOPED_TRACE(testing::Message() << promptStateText(s.state) << " caps " << s.capsLock);
        pictures.push_back(draw(3, s.state, s.capsLock));
        const TextPixels text = textBelow(pictures.back(), textTop, panel);
        // Asks for more than a few stray pixels, without tying the test to a font's exact shapes.
        EXPECT_GT(text.count, 60);
        // Text, centred: as much of it left of the middle as right.
        EXPECT_NEAR((text.left + text.right) / 2.0, plain.picture.width / 2.0, 6.0);
        // The dots are as they were.
        EXPECT_EQ(brightBlobs(pictures.back(), 0, textTop), 3);
    }
    // Compares each pair, so Caps Lock must change the picture also when a state text is already
    // shown.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_NE(pictures[i].picture.rgba, pictures[j].picture.rgba) << i << " " << j;
        }
    }
    // Longer words take more room: the text is set in a font, not stamped.
    const TextPixels verifying = textBelow(pictures[0], textTop, panel);
    // The indexes follow the order of the shown table: 0 is Verifying and 1 is Wrong password,
    // both without Caps Lock.
    const TextPixels wrong = textBelow(pictures[1], textTop, panel);
    EXPECT_GT(wrong.right - wrong.left, verifying.right - verifying.left + 10);
}

TEST(PromptPicture, IsPremultipliedWithClearCorners) {
    const Picture drawn = draw(4, PromptState::WrongPassword, true, 2.0);
    EXPECT_EQ(drawn.picture.width, 2 * kPromptLogicalWidth);
    EXPECT_EQ(drawn.picture.height, 2 * kPromptLogicalHeight);
    ASSERT_EQ(drawn.picture.rgba.size(),
              pixelIndex(0, drawn.picture.height, drawn.picture.width) * 4);
    for (std::size_t i = 0; i < drawn.picture.rgba.size(); i += 4) {
        const unsigned char* p = drawn.picture.rgba.data() + i;
        // Premultiplied colours cannot exceed their alpha: white at alpha 128 is stored as 128 in
        // all four bytes, not as 255 with alpha 128.
        ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << i / 4;
    }
    // Two opposite corners must be fully transparent, so that the background shows around the
    // panel.
    EXPECT_EQ(drawn.at(0, 0)[3], 0);
    EXPECT_EQ(drawn.at(drawn.picture.width - 1, drawn.picture.height - 1)[3], 0);
    EXPECT_GT(drawn.at(drawn.picture.width / 2, drawn.picture.height - 6)[3], 128);
}

TEST(PromptPicture, RefusesSizesItCannotDraw) {
    PromptPicture picture;
    const PromptView view;
    EXPECT_FALSE(drawPromptPicture(picture, view, 0, 10, 1.0));
    EXPECT_FALSE(drawPromptPicture(picture, view, 10, -1, 1.0));
    EXPECT_FALSE(drawPromptPicture(picture, view, 10, 10, 0.0));
    // Refused calls leave the picture as it was, here still empty.
    EXPECT_TRUE(picture.rgba.empty());
    int width = 0;
    int height = 0;
    // A scale of zero is treated as 1 when asking for the size, although drawing refuses it.
    promptPictureSize(0.0, &width, &height);
    EXPECT_EQ(width, kPromptLogicalWidth);
    EXPECT_EQ(height, kPromptLogicalHeight);
}

}  // namespace
