/*
 * Scales the platform generator's integers to fractions below 1, and those to indices below a
 * positive n.
 */
#include "renderer/random_numbers.h"

#include "platform/random.h"

namespace {
// 0x38000100, the float just below 1/32767.
constexpr float kRandomScale = 3.0518509e-05f;
}  // namespace

double randomUnit() {
    return static_cast<double>(platform::nextRandom()) * static_cast<double>(kRandomScale);
}

// For n = 7 a draw of 16384 gives about 3.5, hence 3.
int randomBelow(int n) {
    return static_cast<int>(randomUnit() * static_cast<double>(n));
}
