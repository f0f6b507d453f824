#include "host/win32_portable/pointer_anchor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

// What the saver sees, one step after another: a mouse move (pointerMoveEndsSaver) or a look
// between frames (heldJumpEndsSaver), each with the pointer, the screen's size and the tick.
enum class Seen { Move, Look };

struct Step {
    Seen seen;
    std::int32_t x, y, screenWidth, screenHeight;
    std::uint32_t tick;
    bool ends;
};

struct AnchorCase {
    const char* name;
    Step steps[4];
    std::size_t stepCount;
};

constexpr std::uint32_t kHold = kPointerJumpHoldMilliseconds;

// Every case starts with the anchor at (1000, 300) on a screen of 1024 by 768, threshold 50.
const AnchorCase anchorCases[] = {
    {"a move of the threshold", {{Seen::Move, 1050, 250, 1024, 768, 0, false}}, 1},
    {"a hand's moves beyond the threshold: the second ends it",
     {{Seen::Move, 1051, 300, 1024, 768, 0, false}, {Seen::Move, 1060, 301, 1024, 768, 8, true}},
     2},
    {"one jump beyond the threshold ends it once its hold is over, once",
     {{Seen::Move, 1051, 300, 1024, 768, 100, false},
      {Seen::Look, 1051, 300, 1024, 768, 100 + kHold - 1, false},
      {Seen::Look, 1051, 300, 1024, 768, 100 + kHold, true},
      {Seen::Look, 1051, 300, 1024, 768, 110 + kHold, false}},
     4},
    {"the same place again is the same jump",
     {{Seen::Move, 1051, 300, 1024, 768, 0, false}, {Seen::Move, 1051, 300, 1024, 768, 5, false}},
     2},
    {"the screen shrank before the move was seen: the system's move",
     {{Seen::Move, 799, 300, 800, 600, 0, false},
      {Seen::Move, 749, 350, 800, 600, 10, false},
      {Seen::Look, 749, 350, 800, 600, 10 + kHold, false}},
     3},
    {"the screen shrank after the move was seen, within the hold",
     {{Seen::Move, 799, 300, 1024, 768, 0, false},
      {Seen::Look, 799, 300, 800, 600, 20, false},
      {Seen::Look, 799, 300, 800, 600, 20 + kHold, false},
      {Seen::Move, 749, 350, 800, 600, 30 + kHold, false}},
     4},
    {"after the system's move the threshold counts from where the pointer then stood",
     {{Seen::Move, 799, 300, 1024, 768, 0, false},
      {Seen::Look, 799, 300, 800, 600, 20, false},
      {Seen::Move, 748, 300, 800, 600, 40, false},
      {Seen::Move, 740, 300, 800, 600, 48, true}},
     4},
    {"the screen grew, the pointer where it was",
     {{Seen::Look, 1000, 300, 1280, 1024, 0, false},
      {Seen::Move, 1051, 300, 1280, 1024, 10, false},
      {Seen::Move, 1052, 300, 1280, 1024, 18, true}},
     3},
    {"back within the threshold lets a held jump go",
     {{Seen::Move, 1051, 300, 1024, 768, 0, false},
      {Seen::Move, 1000, 300, 1024, 768, 10, false},
      {Seen::Look, 1000, 300, 1024, 768, 10 + kHold, false}},
     3},
    {"a hold across the tick count's wrap",
     {{Seen::Move, 1051, 300, 1024, 768, 0xFFFFFF00u, false},
      {Seen::Look, 1051, 300, 1024, 768, 0xFFFFFF00u + kHold, true}},
     2},
};

TEST(PointerAnchor, TheSystemsMoveWithAChangeOfScreenNeverEndsTheSaver) {
    for (const AnchorCase& c : anchorCases) {
        CursorAnchor anchor = cursorAnchorAt(1000, 300, 1024, 768);
        for (std::size_t i = 0; i < c.stepCount; ++i) {
            const Step& s = c.steps[i];
            const bool ends =
                s.seen == Seen::Move
                    ? pointerMoveEndsSaver(anchor, s.x, s.y, s.screenWidth, s.screenHeight, 50,
                                           s.tick)
                    : heldJumpEndsSaver(anchor, s.x, s.y, s.screenWidth, s.screenHeight, s.tick);
            EXPECT_EQ(ends, s.ends) << c.name << ", step " << i;
        }
    }
}

TEST(PointerAnchor, FollowsTheScreenOnlyWhenItChanged) {
    CursorAnchor anchor = cursorAnchorAt(1000, 300, 1024, 768);
    EXPECT_FALSE(anchorFollowsScreen(anchor, 10, 20, 1024, 768));
    EXPECT_EQ(anchor.x, 1000);
    EXPECT_EQ(anchor.y, 300);
    EXPECT_TRUE(anchorFollowsScreen(anchor, 799, 300, 800, 600));
    EXPECT_EQ(anchor.x, 799);
    EXPECT_EQ(anchor.y, 300);
    EXPECT_EQ(anchor.screenWidth, 800);
    EXPECT_EQ(anchor.screenHeight, 600);
}

}  // namespace
