#include "platform/random.h"

#include <cstdint>

namespace platform {

namespace {
std::uint32_t state = 1;
RandomSource installedSource = nullptr;
}  // namespace

void seedRandom(unsigned int seed) {
    state = seed;
}

// The Microsoft C library's generator: the same multiplier, increment and 15-bit output.
int nextRandom() {
    if (installedSource) return installedSource();
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void setRandomSource(RandomSource source) {
    installedSource = source;
}

}  // namespace platform
