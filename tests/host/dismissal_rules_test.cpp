/*
 * Checks the two rules that decide whether input dismisses the saver: how far the cursor has moved
 * from its anchor, and how long ago the start tick was. Each rule has a table of named cases and
 * one test that walks it, printing the case's name on a mismatch. The rows sit on either side of
 * each limit and where 32-bit arithmetic overflows or wraps.
 */
#include "host/win32_portable/dismissal_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct MouseCase {
    const char* name;
    std::int32_t anchorX, anchorY, x, y, threshold;
    bool dismisses;
};

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A distance equal to the threshold does not dismiss; one pixel more on either axis does. With
// threshold -1 even distance 0 is beyond it. From kMin to kMax is 4294967295, which 32-bit signed
// subtraction cannot hold.
const MouseCase mouseCases[] = {
    {"exactly the threshold on both axes", 100, 100, 150, 150, 50, false},
    {"exactly the threshold, negative direction", 100, 100, 50, 50, 50, false},
    {"one more on x", 100, 100, 151, 100, 50, true},
    {"one more on y", 100, 100, 100, 151, 50, true},
    {"one more on x, negative direction", 100, 100, 49, 100, 50, true},
    {"one more on y, negative direction", 100, 100, 100, 49, 50, true},
    {"threshold 0, still at the anchor", 10, 20, 10, 20, 0, false},
    {"threshold 0, one pixel", 10, 20, 11, 20, 0, true},
    {"negative threshold, still at the anchor", 10, 20, 10, 20, -1, true},
    {"negative screen coordinates", -300, -200, -250, -150, 50, false},
    {"distance beyond 32 bits", kMin, 0, kMax, 0, kMax, true},
};

TEST(CursorBeyondThreshold, ComparesEachAxisSignedAndStrictly) {
    for (const MouseCase& c : mouseCases) {
        EXPECT_EQ(cursorBeyondThreshold(c.anchorX, c.anchorY, c.x, c.y, c.threshold), c.dismisses)
            << c.name;
    }
}

struct GraceCase {
    const char* name;
    std::uint32_t startTick, nowTick, delaySeconds;
    bool within;
};

// The limit itself is still within: 16000 - 1000 is exactly 15 s. Across the wrap, 0x100 -
// 0xFFFFFF00 is 512 ms in unsigned arithmetic, inside 1 s but outside 0.
const GraceCase graceCases[] = {
    {"the last millisecond", 1000, 16000, 15, true},
    {"one millisecond later", 1000, 16001, 15, false},
    {"delay 0, the same tick", 5000, 5000, 0, true},
    {"delay 0, one tick later", 5000, 5001, 0, false},
    {"tick count wrapped, inside", 0xFFFFFF00u, 0x00000100u, 1, true},
    {"tick count wrapped, outside", 0xFFFFFF00u, 0x00000100u, 0, false},
    // 4294968 s × 1000 wraps to a limit of 704 ms.
    {"wrapped limit, inside", 0, 704, 4294968, true},
    {"wrapped limit, outside", 0, 705, 4294968, false},
};

TEST(WithinGracePeriod, WrapsLikeTheTickCount) {
    for (const GraceCase& c : graceCases) {
        EXPECT_EQ(withinGracePeriod(c.startTick, c.nowTick, c.delaySeconds), c.within) << c.name;
    }
}

}  // namespace
