#pragma once

#include <cstdint>

// Microseconds on the monotonic clock, which no change of the wall clock moves.
std::int64_t monotonicMicroseconds();
