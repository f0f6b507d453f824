/* Preloaded into a GL program (LD_PRELOAD), counts its buffer swaps, through GLX or EGL
 * (xscreensaver's own GL hacks present their frames with eglSwapBuffers): the frames it
 * actually showed. The count is rewritten in place, as one fixed-width line, at every swap into
 * the file named by VORLANE_SWAP_COUNT_FILE, so another process can read it at any moment and
 * the figure survives however the program ends. When VORLANE_FIRST_SWAP_FILE names a file, the
 * moment the first swap returned (CLOCK_MONOTONIC, in nanoseconds) is written there once, whole:
 * into a neighbour first and renamed, so a reader that sees the file sees the full line.
 * When VORLANE_FIXED_TIME holds a number, time() answers it: the saver seeds its scene from
 * time(), so every run with the same number draws the same scenes from its start. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*GlxSwapBuffers)(Display*, GLXDrawable);
/* EGL's own types, spelt out so the counter needs no EGL headers. */
typedef unsigned int EglBoolean;
typedef EglBoolean (*EglSwapBuffers)(void*, void*);
EglBoolean eglSwapBuffers(void* display, void* surface);

static unsigned long long swaps;
static int countFile = -2; /* -2: not opened yet; -1: no file asked for */

static void noteFirstSwap(void) {
    const char* path = getenv("VORLANE_FIRST_SWAP_FILE");
    if (!path) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char partial[4096];
    if (snprintf(partial, sizeof partial, "%s.partial", path) >= (int)sizeof partial) return;
    FILE* file = fopen(partial, "we");
    if (!file) return;
    const int written =
        fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + (long long)now.tv_nsec);
    if (fclose(file) == 0 && written > 0) rename(partial, path);
}

static void countSwap(void) {
    if (++swaps == 1) noteFirstSwap();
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

time_t time(time_t* out) {
    static int fixed = -1; /* -1: not looked up yet; 0: the real clock; 1: the number below */
    static time_t number;
    if (fixed < 0) {
        const char* text = getenv("VORLANE_FIXED_TIME");
        fixed = text && *text ? 1 : 0;
        if (fixed) number = (time_t)strtoll(text, NULL, 10);
    }
    struct timespec now;
    time_t answer = number;
    if (!fixed) {
        clock_gettime(CLOCK_REALTIME, &now);
        answer = now.tv_sec;
    }
    if (out) *out = answer;
    return answer;
}
