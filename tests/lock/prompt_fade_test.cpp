/*
 * Checks that the prompt is fully opaque up to ten seconds, half faded at 10.5 and gone from
 * eleven on, and that its opacity never rises in between.
 */
#include "lock/prompt_fade.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PromptFade, ShowsForTenSecondsThenFades) {
    struct Case {
        double seconds;
        float opacity;
    };
    const Case cases[] = {{-5.0, 1.0f}, {0.0, 1.0f},  {9.99, 1.0f}, {10.0, 1.0f},
                          {10.5, 0.5f}, {11.0, 0.0f}, {60.0, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(promptOpacity(c.seconds), c.opacity, 1e-6) << c.seconds;
    }
    float last = 1.0f;
    for (double t = 9.0; t <= 12.0; t += 0.01) {
        const float opacity = promptOpacity(t);
        EXPECT_LE(opacity, last) << t;
        EXPECT_GE(opacity, 0.0f) << t;
        // Stays clear of both ends of the fade, where rounding could give exactly one or zero.
        if (t > 10.05 && t < 10.95) {
            EXPECT_TRUE(opacity > 0.0f && opacity < 1.0f) << t;
        }
        last = opacity;
    }
}

}  // namespace
