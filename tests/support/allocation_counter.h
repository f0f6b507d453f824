#pragma once

#include <cstddef>

// Counts the program's heap allocations (every operator new) so a test can prove that a
// stretch of code allocates nothing. Link vorlane_allocation_counter to use it.
std::size_t allocationCount();

// From now on every operator new of at least bytes fails as it does when memory runs out
// (bad_alloc, or null for the nothrow forms); 0 lets all through again. For the tests of what
// the program does when a large allocation fails.
void refuseAllocationsFrom(std::size_t bytes);

// Refuses allocations from bytes on for as long as it lives.
struct RefusedAllocations {
    explicit RefusedAllocations(std::size_t bytes) { refuseAllocationsFrom(bytes); }
    ~RefusedAllocations() { refuseAllocationsFrom(0); }
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};
