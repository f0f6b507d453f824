#include "host/linux/software_renderer.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What this program last set LP_NUM_THREADS to, or -1 while it has not. A value other than
// that one in the variable is the user's.
int ownSetting = -1;
char ownText[16] = "";

bool setByThisProgram() {
    const char* value = std::getenv("LP_NUM_THREADS");
    return ownSetting >= 0 && value != nullptr && std::strcmp(value, ownText) == 0;
}

struct SizeStep {
    long long pixels;  // up to this many pixels a frame
    int threads[4];    // on 1, 2, 3–4 and 5 or more cores
};

// From tools/thread-table.sh (the README's performance record): for each size, the fewest
// threads with which the saver held 50 frames a second with a fifth to spare, and where no
// count held it, the count that showed the most frames. Up to 1280 x 720 the calling thread
// alone holds the rate and costs least; beyond, each step of size takes more, and on one or two
// cores little more helps. Larger frames take the last step. A count above the cores there are
// is cut to them.
const SizeStep kSteps[] = {
    {1280LL * 720, {0, 0, 0, 0}},
    {1920LL * 1080, {0, 2, 2, 2}},
    {2560LL * 1440, {1, 2, 4, 4}},
    {3840LL * 2160, {1, 2, 4, 5}},
};

void setThreads(int threads) {
    std::snprintf(ownText, sizeof ownText, "%d", threads);
    setenv("LP_NUM_THREADS", ownText, 1);
    ownSetting = threads;
}

}  // namespace

int softwareRendererThreads(long long pixels, int cores) {
    const int column = cores >= 5 ? 3 : cores >= 3 ? 2 : cores == 2 ? 1 : 0;
    const SizeStep* step = &kSteps[0];
    for (const SizeStep& s : kSteps) {
        step = &s;
        if (pixels <= s.pixels) break;
    }
    const int threads = step->threads[column];
    return threads < cores ? threads : cores;
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

void limitSoftwareRendererThreads(long long pixels) {
    // The renderer's name (GL_RENDERER) can only be asked once a context exists, and by then
    // llvmpipe has started its threads. Setting the variable beforehand is harmless elsewhere:
    // only llvmpipe reads it, softpipe draws in the calling thread anyway, and hardware drivers
    // never look at it.
    if (std::getenv("LP_NUM_THREADS") != nullptr && !setByThisProgram()) return;
    setThreads(softwareRendererThreads(pixels, availableCores()));
}

bool softwareRendererNeedsMoreThreads(long long pixels) {
    return setByThisProgram() && softwareRendererThreads(pixels, availableCores()) > ownSetting;
}
