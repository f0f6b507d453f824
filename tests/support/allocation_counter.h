#pragma once

#include <cstddef>

// Counts the program's heap allocations (every operator new) so a test can prove that a
// stretch of code allocates nothing. Link vorlane_allocation_counter to use it.
std::size_t allocationCount();
