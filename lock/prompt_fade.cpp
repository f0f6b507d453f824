#include "lock/prompt_fade.h"

#include <cmath>

float promptOpacity(double secondsSinceInput) {
    if (std::isnan(secondsSinceInput)) return 0.0f;
    if (secondsSinceInput <= kPromptShownSeconds) return 1.0f;
    const double left = 1.0 - (secondsSinceInput - kPromptShownSeconds) / kPromptFadeSeconds;
    if (left <= 0.0) return 0.0f;
    // Eased, so the fade starts and ends without a jolt.
    return static_cast<float>(left * left * (3.0 - 2.0 * left));
}
