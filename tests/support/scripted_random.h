#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/random.h"

// The generator's values, scripted, for every suite: the listed ones first, then either the last
// of them again and again or a fixed pseudo-random run (from its own seed, kept at or above a
// floor). Every value handed out is counted, so a test can see how many draws an operation made.
namespace scripted_random {

enum class After { pseudoRandomRun, lastValueRepeats };

inline std::vector<int> script;
inline std::size_t position = 0;
inline std::size_t draws = 0;
inline After after = After::pseudoRandomRun;
inline std::uint32_t runState = 12345u;
inline int runFloor = 0;

inline int next() {
    ++draws;
    if (position < script.size()) return script[position++];
    if (after == After::lastValueRepeats && !script.empty()) return script.back();
    runState = runState * 1103515245u + 12345u;
    const int value = static_cast<int>((runState >> 16) & 0x7fffu);
    return runFloor + value % (platform::kRandomMax + 1 - runFloor);
}

inline void startOver(After then, std::uint32_t seed, int floor) {
    position = 0;
    draws = 0;
    after = then;
    runState = seed;
    runFloor = floor;
}

// Starts the script again from these values, without touching the heap once the script has
// held as many; the source stays installed as it was.
inline void restart(std::initializer_list<int> values, After then = After::pseudoRandomRun,
                    std::uint32_t seed = 12345u, int floor = 0) {
    script.assign(values);
    startOver(then, seed, floor);
}

// Installs the scripted source for the life of the object.
struct Scope {
    explicit Scope(std::vector<int> values = {}, After then = After::pseudoRandomRun,
                   std::uint32_t seed = 12345u, int floor = 0) {
        script = std::move(values);
        startOver(then, seed, floor);
        platform::setRandomSource(next);
    }
    ~Scope() { platform::setRandomSource(nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void then(std::vector<int> values) {
        script.insert(script.end(), values.begin(), values.end());
    }
    std::size_t used() const { return draws; }
    bool scriptUsedUp() const { return position == script.size(); }
};

}  // namespace scripted_random
