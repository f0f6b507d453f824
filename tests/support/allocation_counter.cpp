/*
 * Replaces the global operator new and delete with ones built on malloc and free, which count
 * requests and can refuse large ones; both settings are atomic because any thread may allocate.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> refusedFrom{0};

bool refused(std::size_t size) {
    const std::size_t limit = refusedFrom.load();
    // With a limit of 1024, a request for 1023 bytes passes and one for 1024 is refused.
    return limit != 0 && size >= limit;
}
}  // namespace

std::size_t allocationCount() {
    return allocations.load();
}

void refuseAllocationsFrom(std::size_t bytes) {
    refusedFrom.store(bytes);
}

void* operator new(std::size_t size) {
    // Counted before the check, so refused requests count too.
    allocations.fetch_add(1);
    if (!refused(size)) {
        // malloc(0) may return null, which would look like exhausted memory.
        if (void* block = std::malloc(size ? size : 1)) return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    // Forwarding counts an array once.
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1);
    return refused(size) ? nullptr : std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
