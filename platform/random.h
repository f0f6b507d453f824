#pragma once

// The one random generator of the program, with the contract of the Windows C library's
// rand(): values 0 … 32767, seeded once. Both targets use the same linear congruential
// generator, so one seed gives one sequence everywhere.
namespace platform {

constexpr int kRandomMax = 32767;

void seedRandom(unsigned int seed);
int nextRandom();

// Tests force the values the generator hands out: while a source is installed,
// nextRandom() returns what it returns (it must stay within 0 … 32767).
using RandomSource = int (*)();
void setRandomSource(RandomSource source);

}  // namespace platform
