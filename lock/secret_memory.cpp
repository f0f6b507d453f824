#include "lock/secret_memory.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::size_t roundedToPages(std::size_t size) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (size + pageSize - 1) / pageSize * pageSize;
}

// Straight to the kernel: AddressSanitizer turns the C library's mlock into a no-op, and the
// memory must be locked in every build, the sanitizers' too.
bool lockPages(void* pages, std::size_t size) {
    return syscall(SYS_mlock, pages, size) == 0;
}

void unlockPages(void* pages, std::size_t size) {
    syscall(SYS_munlock, pages, size);
}

}  // namespace

SecretMemory::~SecretMemory() {
    releaseSecretMemory(*this);
}

bool allocateSecretMemory(SecretMemory& memory, std::size_t capacity) {
    releaseSecretMemory(memory);
    if (capacity == 0) return false;
    const std::size_t size = roundedToPages(capacity);
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    if (!lockPages(pages, size)) {
        munmap(pages, size);
        return false;
    }
    // Neither a core dump nor a child made by fork (PAM's helpers are) gets these pages.
    madvise(pages, size, MADV_DONTDUMP);
    madvise(pages, size, MADV_WIPEONFORK);
    memory.bytes = static_cast<char*>(pages);
    memory.capacity = size;
    wipeSecretMemory(memory);
    return true;
}

void wipeSecretMemory(SecretMemory& memory) {
    if (memory.bytes != nullptr) explicit_bzero(memory.bytes, memory.capacity);
}

void releaseSecretMemory(SecretMemory& memory) {
    if (memory.bytes == nullptr) return;
    wipeSecretMemory(memory);
    unlockPages(memory.bytes, memory.capacity);
    munmap(memory.bytes, memory.capacity);
    memory.bytes = nullptr;
    memory.capacity = 0;
}
