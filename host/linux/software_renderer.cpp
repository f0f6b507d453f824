#include "host/linux/software_renderer.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>

int softwareRendererThreads(int cores) {
    // On one core a rendering thread could only take turns with the saver's own, so llvmpipe
    // draws in the calling thread, as it does there by default. One thread beside it is never
    // worth having: the calling thread waits while it draws, so the frame takes as long and
    // costs the hand-over on top. Two draw a frame in about three quarters of the time or less
    // at a tenth or so more CPU, already on two cores; more than two spend the time they save
    // handing tiles to each other.
    if (cores <= 1) return 0;
    return 2;
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

void limitSoftwareRendererThreads() {
    // The renderer's name (GL_RENDERER) can only be asked once a context exists, and by then
    // llvmpipe has started its threads. Setting the variable beforehand is harmless elsewhere:
    // only llvmpipe reads it, softpipe draws in the calling thread anyway, and hardware drivers
    // never look at it.
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;
    char count[16];
    std::snprintf(count, sizeof count, "%d", softwareRendererThreads(availableCores()));
    setenv("LP_NUM_THREADS", count, 0);
}
