/*
 * Checks the seven wedge configurations against published figures and against geometry worked out
 * independently, then the random draws that choose between them. The geometry tests build entries
 * through setUp or directly through buildMirrorConfig, and share expectWedgeGeometry for corners
 * and clip planes. The selection tests force a generator value and follow it through randomBelow
 * to currentConfig. The last test removes the forced source, because it examines the built-in
 * generator itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/random.h"
#include "renderer/random_numbers.h"
#include "tests/renderer/renderer_fixture.h"

namespace {

// Angle and count are compared exactly, so the angle is a float like the one in MirrorConfig; the
// lengths are compared within a tolerance.
struct TableEntry {
    float angle;
    int count;
    double edgeLength;
    double cornerCx;
    double cornerCy;
};

// The wedge table as published for 10 … 22 wedges, to about seven digits.
const TableEntry kTable[kMirrorConfigCount] = {
    {36.0f, 10, 2.472135, 2.351128, -3.236078},       {30.0f, 12, 2.070552, 1.999986, -3.464109},
    {25.7142849f, 15, 1.780167, 1.735521, -3.603882}, {22.5f, 16, 1.560722, 1.530720, -3.695524},
    {20.0f, 18, 1.389185, 1.368066, -3.758776},       {18.0f, 20, 1.251476, 1.236054, -3.804231},
    {16.3636360f, 23, 1.138519, 1.126916, -3.837976},
};

// Allows two units in the sixth decimal, the last one given in the table; float spacing just below
// 4 is about ten times finer.
constexpr double kSixDigits = 2e-6;

// Positive on the side that OpenGL keeps when the plane is used for clipping. For a unit normal it
// is the distance from the plane.
double planeSide(const double plane[4], const Vec3& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// Corner A is the mirror centre, B lies 4 units straight below it, and C ends the second edge. The
// corners are floats and the planes doubles, hence the different tolerances.
void expectWedgeGeometry(const MirrorConfig& config) {
    EXPECT_EQ(config.cornerA.x, 0.0f);
    EXPECT_EQ(config.cornerA.y, 0.0f);
    EXPECT_EQ(config.cornerA.z, 0.0f);
    EXPECT_NEAR(config.cornerB.x, -0.0000152, 1e-7);
    EXPECT_NEAR(config.cornerB.y, -4.0, kSixDigits);
    EXPECT_EQ(config.cornerB.z, 0.0f);
    EXPECT_EQ(config.cornerC.z, 0.0f);

    const double plane0[4] = {1.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(config.clipPlane0[i], plane0[i]);
    // clipPlane1 is the unit normal of the wedge's second edge, pointing back into the wedge.
    const double* plane1 = config.clipPlane1;
    EXPECT_NEAR(std::hypot(plane1[0], plane1[1]), 1.0, 1e-12);
    EXPECT_EQ(plane1[2], 0.0);
    EXPECT_EQ(plane1[3], 0.0);
    EXPECT_NEAR(planeSide(plane1, config.cornerC), 0.0, 1e-5);
    // A point of each edge must lie on the inner side of the other edge's plane. A normal with the
    // wrong sign would pass the length check but clip the wedge away.
    EXPECT_GT(planeSide(plane1, Vec3(0.0f, -4.0f, 0.0f)), 0.0);
    EXPECT_GT(planeSide(config.clipPlane0, config.cornerC), 0.0);
    // The wedge opens from polar 270, so its middle is at 270 plus half the angle: 288 degrees for
    // the 36-degree entry.
    const double bisector = (270.0 + config.wedgeAngle / 2.0) * 3.14159265358979323846 / 180.0;
    const Vec3 inside(static_cast<float>(std::cos(bisector)),
                      static_cast<float>(std::sin(bisector)), 0.0f);
    EXPECT_GT(planeSide(plane0, inside), 0.0);
    EXPECT_GT(planeSide(plane1, inside), 0.0);
}

class WedgeTableTest : public RendererTest {};

TEST_F(WedgeTableTest, SetUpBuildsTheSevenEntriesAsPublished) {
    setUpRenderer();
    for (int k = 0; k < kMirrorConfigCount; ++k) {
        SCOPED_TRACE(testing::Message() << "entry " << k);
        const MirrorConfig& config = renderer.configs[k];
        const TableEntry& expected = kTable[k];
        EXPECT_EQ(config.wedgeAngle, expected.angle);
        // Counts are rounded up from the float angle. 25.7142849 lies just under 360 / 14, so the
        // quotient is slightly above 14 and the count is 15; in the same way 16.3636360 gives 23,
        // not 22.
        EXPECT_EQ(config.wedgeCount, expected.count);
        EXPECT_NEAR(config.edgeLength, expected.edgeLength, kSixDigits);
        // The edge from B to C is the chord of a circle of radius 4, so its length is 2 × 4 ×
        // sin(angle / 2).
        EXPECT_NEAR(config.edgeLength,
                    8.0 * std::sin(expected.angle / 2.0 * 3.14159265358979 / 180.0), 1e-5);
        EXPECT_NEAR(config.cornerC.x, expected.cornerCx, kSixDigits);
        EXPECT_NEAR(config.cornerC.y, expected.cornerCy, kSixDigits);
        expectWedgeGeometry(config);
    }
}

TEST_F(WedgeTableTest, TransitionalAngleOf25DegreesNeedsFifteenWedges) {
    MirrorConfig config;
    Renderer::buildMirrorConfig(config, 25.0f);
    EXPECT_EQ(config.wedgeAngle, 25.0f);
    // 360 / 25 = 14.4, rounded up.
    EXPECT_EQ(config.wedgeCount, 15);
    EXPECT_NEAR(config.edgeLength, 8.0 * std::sin(12.5 * 3.14159265358979 / 180.0), 1e-5);
    expectWedgeGeometry(config);

    // Angles whose quotient is exactly whole keep that count; just above it, one more.
    const struct {
        float angle;
        int count;
    } steps[] = {{24.0f, 15}, {24.5f, 15}, {20.0f, 18}, {19.9f, 19}, {36.0f, 10}, {35.9f, 11}};
    for (const auto& step : steps) {
        Renderer::buildMirrorConfig(config, step.angle);
        EXPECT_EQ(config.wedgeCount, step.count) << step.angle;
    }
}

TEST_F(WedgeTableTest, SetUpMakesTheDrawnEntryCurrent) {
    for (int k : {3, 6}) {
        // Must come before setUp, which makes the draw.
        forceTableEntry(k);
        Renderer other(makeProbeScene);
        other.setUp(kSize, kSize);
        EXPECT_EQ(other.currentConfig, &other.configs[k]);
        EXPECT_TRUE(other.mirrorsOn);
        other.tearDown();
    }
}

// The random draws: r × N truncated in double precision never reaches N, even for the top
// value, where the single-precision product would be exactly 1.
TEST_F(WedgeTableTest, RandomIndexStaysBelowItsBound) {
    const struct {
        int value;
        int bound;
        int expected;
    } cases[] = {
        {32767, 7, 6},         {0, 7, 0},     {4681, 7, 0},    {4682, 7, 1}, {16384, 7, 3},
        {32767, 32768, 32767}, {32767, 1, 0}, {32767, 16, 15},
    };
    // 4681 is exactly a seventh of 32767, so its product falls just short of 1 and truncates to 0,
    // while 4682 gives 1.
    for (const auto& c : cases) {
        forceRandomValue(c.value);
        EXPECT_EQ(randomBelow(c.bound), c.expected) << c.value << " below " << c.bound;
    }
    forceRandomValue(32767);
    EXPECT_LT(randomUnit(), 1.0);
    EXPECT_GT(randomUnit(), 0.999999999);

    // The top value is still being repeated, so setUp and both requests draw the last entry.
    // Drawing the current entry again is allowed and leaves it in place.
    setUpRenderer();
    renderer.requestMirrorChange(false);
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[6]);
    renderer.requestMirrorChange(true);
    EXPECT_EQ(renderer.currentConfig, &renderer.configs[6]);
}

// The generator is the Windows C library's: the same seed gives the same sequence on both
// targets, always within 0 … 32767.
TEST(RandomGenerator, FollowsTheWindowsSequenceWithinItsRange) {
    // This test has no fixture, so it selects the built-in generator itself before seeding it.
    platform::setRandomSource(nullptr);
    platform::seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(platform::nextRandom(), value);

    platform::seedRandom(0xdeadbeefu);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = platform::nextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, platform::kRandomMax);
        highest = value > highest ? value : highest;
    }
    // About 200 of the 100000 draws should exceed 32700, so a generator with a narrower range
    // would be noticed.
    EXPECT_GT(highest, 32700);
}

}  // namespace
