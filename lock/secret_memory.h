#pragma once

#include <cstddef>

// Memory for what the user types as a password: its own pages, locked in RAM so that they never
// reach the swap, left out of core dumps and of a forked child, and wiped with explicit_bzero on
// every clear and before they are given back. Nothing else of the program shares those pages, so
// no other allocation's copy or free can leave a trace of the password behind.
struct SecretMemory {
    char* bytes = nullptr;
    std::size_t capacity = 0;

    SecretMemory() = default;
    ~SecretMemory();
    SecretMemory(const SecretMemory&) = delete;
    SecretMemory& operator=(const SecretMemory&) = delete;
};

// Maps and locks at least `capacity` bytes, all zero. False when the system will not lock them
// (RLIMIT_MEMLOCK spent, or no memory): the memory is then left empty. A locker must not go on
// without it: it says so in one line and does not lock.
bool allocateSecretMemory(SecretMemory& memory, std::size_t capacity);

// Sets every byte to zero with explicit_bzero, which the compiler may not leave out.
void wipeSecretMemory(SecretMemory& memory);

// Wipes, unlocks and unmaps the memory; it is empty after. Also done on destruction.
void releaseSecretMemory(SecretMemory& memory);
