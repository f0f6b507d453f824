/* Preloaded into a GL program (LD_PRELOAD), counts its glXSwapBuffers calls: the frames it
 * actually showed. The count is rewritten in place, as one fixed-width line, at every swap into
 * the file named by VORLANE_SWAP_COUNT_FILE, so another process can read it at any moment and
 * the figure survives however the program ends. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapBuffers)(Display*, GLXDrawable);

static unsigned long long swaps;
static int countFile = -2; /* -2: not opened yet; -1: no file asked for */

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static SwapBuffers next;
    if (!next) next = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (next) next(display, drawable);
    ++swaps;
    if (countFile == -2) {
        const char* path = getenv("VORLANE_SWAP_COUNT_FILE");
        countFile = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (countFile >= 0) {
        char line[32];
        const int length = snprintf(line, sizeof line, "%20llu\n", swaps);
        if (pwrite(countFile, line, (size_t)length, 0) != length) countFile = -1;
    }
}
