/* Preloaded into a GL program (LD_PRELOAD), counts its buffer swaps, through GLX or EGL
 * (xscreensaver's own GL hacks present their frames with eglSwapBuffers): the frames it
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

typedef void (*GlxSwapBuffers)(Display*, GLXDrawable);
/* EGL's own types, spelt out so the counter needs no EGL headers. */
typedef unsigned int EglBoolean;
typedef EglBoolean (*EglSwapBuffers)(void*, void*);
EglBoolean eglSwapBuffers(void* display, void* surface);

static unsigned long long swaps;
static int countFile = -2; /* -2: not opened yet; -1: no file asked for */

static void countSwap(void) {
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

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static GlxSwapBuffers next;
    if (!next) next = (GlxSwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (next) next(display, drawable);
    countSwap();
}

EglBoolean eglSwapBuffers(void* display, void* surface) {
    static EglSwapBuffers next;
    if (!next) next = (EglSwapBuffers)dlsym(RTLD_NEXT, "eglSwapBuffers");
    const EglBoolean swapped = next ? next(display, surface) : 0;
    if (swapped) countSwap();
    return swapped;
}
