#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// The picture path's large buffers (a decoded picture's samples, a file's bytes, a capture of
// the screen) are allocated here, and a failure comes back as false: a picture that does not
// fit in the memory there is must be skipped, not end the process. The program uses no
// exceptions; std::vector reports a failed allocation with one, and this is where it stops.
template <typename Sample>
bool allocateSamples(std::vector<Sample>* samples, std::size_t count) noexcept {
    try {
        samples->assign(count, Sample());
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    samples->clear();
    samples->shrink_to_fit();
    return false;
}

// The problem said of a picture whose pixels could not be allocated:
// "not enough memory for the picture (W × H)".
std::string notEnoughMemoryFor(long long width, long long height);
