/* Preloaded into the Linux saver (LD_PRELOAD) by tools/run-linux.sh when VORLANE_RUN_SEED is
 * set: makes the saver's frames the same on every run and writes them out as it swaps them.
 *
 * The saver seeds its random numbers with time() once at set-up and draws each frame at the
 * moment its monotonic clock says, so a live run differs from the last in both. Here, for the
 * saver's own code only (libraries such as Mesa keep the real clocks):
 *   - time() returns VORLANE_SEED_TIME, which makes the seed;
 *   - CLOCK_MONOTONIC stands still until the first frame has been swapped, and then moves only
 *     when the frame loop's wait for the next frame (ppoll on the main thread) runs out, by
 *     exactly the time it waited for. X events that end a wait early move it not at all, so the
 *     frames fall at 0, delay, 2 × delay, … of the saver's clock however busy the machine is.
 * Each frame is read back from the back buffer just before glXSwapBuffers and written, bottom
 * row last, as a binary PPM: every VORLANE_SEED_FRAME_STEP-th frame (0: none but the last) into
 * VORLANE_SEED_FRAME_DIR as frame-NNNNN.ppm, until the saver's clock has moved
 * VORLANE_SEED_SECONDS; that last frame is also written as last.ppm, then the file "threads"
 * with the LP_NUM_THREADS that llvmpipe was given (the saver's own choice, or "unset"), and
 * then the file "done". */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*ClockGettime)(clockid_t, struct timespec*);
typedef int (*Ppoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
typedef void (*GlxSwapBuffers)(Display*, GLXDrawable);

/* The saver's own code: the executable's loaded, executable segments. */
static uintptr_t programStart, programEnd;
static int64_t clockBase;    /* the real monotonic time when the saver started, ns */
static int64_t clockMoved;   /* how far the saver's clock has moved since, ns */
static int64_t firstFrameAt; /* clockMoved at the first swap */
static unsigned long frames; /* frames swapped */
static int finished;

static int takeProgramRange(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    (void)data;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* header = &info->dlpi_phdr[i];
        if (header->p_type != PT_LOAD || (header->p_flags & PF_X) == 0) continue;
        const uintptr_t start = info->dlpi_addr + header->p_vaddr;
        const uintptr_t end = start + header->p_memsz;
        if (programStart == 0 || start < programStart) programStart = start;
        if (end > programEnd) programEnd = end;
    }
    return 1; /* the first object listed is the program itself */
}

static ClockGettime realClockGettime(void) {
    static ClockGettime next;
    if (!next) next = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    return next;
}

__attribute__((constructor)) static void startSeededFrames(void) {
    dl_iterate_phdr(takeProgramRange, NULL);
    struct timespec now;
    realClockGettime()(CLOCK_MONOTONIC, &now);
    clockBase = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static int fromSaver(const void* caller) {
    const uintptr_t address = (uintptr_t)caller;
    return address >= programStart && address < programEnd;
}

static const char* setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

time_t time(time_t* out) {
    time_t now;
    if (fromSaver(__builtin_return_address(0))) {
        now = (time_t)strtoll(setting("VORLANE_SEED_TIME", "1"), NULL, 10);
    } else {
        struct timespec real;
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out) *out = now;
    return now;
}

int clock_gettime(clockid_t clock, struct timespec* out) {
    const int status = realClockGettime()(clock, out);
    if (status == 0 && clock == CLOCK_MONOTONIC && fromSaver(__builtin_return_address(0))) {
        const int64_t now = clockBase + __atomic_load_n(&clockMoved, __ATOMIC_SEQ_CST);
        out->tv_sec = (time_t)(now / 1000000000);
        out->tv_nsec = (long)(now % 1000000000);
    }
    return status;
}

static void moveClockAfterWait(int result, const struct timespec* timeout, const void* caller) {
    if (result != 0 || timeout == NULL || frames == 0 || !fromSaver(caller)) return;
    if (gettid() != getpid()) return; /* only the frame loop's waits, not other threads' */
    __atomic_add_fetch(&clockMoved, (int64_t)timeout->tv_sec * 1000000000 + timeout->tv_nsec,
                       __ATOMIC_SEQ_CST);
}

int ppoll(struct pollfd* watched, nfds_t count, const struct timespec* timeout,
          const sigset_t* mask) {
    static Ppoll next;
    if (!next) next = (Ppoll)dlsym(RTLD_NEXT, "ppoll");
    const int result = next(watched, count, timeout, mask);
    moveClockAfterWait(result, timeout, __builtin_return_address(0));
    return result;
}

/* What a fortified build calls instead of ppoll. */
int __ppoll_chk(struct pollfd* watched, nfds_t count, const struct timespec* timeout,
                const sigset_t* mask, size_t size) {
    (void)size;
    static Ppoll next;
    if (!next) next = (Ppoll)dlsym(RTLD_NEXT, "ppoll");
    const int result = next(watched, count, timeout, mask);
    moveClockAfterWait(result, timeout, __builtin_return_address(0));
    return result;
}

static void writeFile(const char* name, const unsigned char* pixels, int width, int height) {
    char path[4096], partial[4104];
    const char* folder = setting("VORLANE_SEED_FRAME_DIR", ".");
    if (snprintf(path, sizeof path, "%s/%s", folder, name) >= (int)sizeof path) return;
    snprintf(partial, sizeof partial, "%s.part", path);
    FILE* file = fopen(partial, "we");
    if (!file) return;
    int good = fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
    /* OpenGL's rows run bottom to top, a PPM's top to bottom. */
    for (int row = height - 1; row >= 0 && good; --row) {
        good = fwrite(pixels + (size_t)row * (size_t)width * 3, 3, (size_t)width, file) ==
               (size_t)width;
    }
    if (fclose(file) == 0 && good) rename(partial, path);
}

static void recordFrame(void) {
    const double seconds = strtod(setting("VORLANE_SEED_SECONDS", "5"), NULL);
    const long step = strtol(setting("VORLANE_SEED_FRAME_STEP", "0"), NULL, 10);
    if (frames == 0) firstFrameAt = clockMoved;
    const int last = (double)(clockMoved - firstFrameAt) >= seconds * 1e9;
    if (!last && (step <= 0 || frames % (unsigned long)step != 0)) return;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0) return;
    unsigned char* pixels = malloc((size_t)width * (size_t)height * 3);
    if (!pixels) return;
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

    char name[64];
    if (step > 0 && frames % (unsigned long)step == 0) {
        snprintf(name, sizeof name, "frame-%05lu.ppm", frames);
        writeFile(name, pixels, width, height);
    }
    if (last) {
        writeFile("last.ppm", pixels, width, height);
        char path[4096];
        const char* folder = setting("VORLANE_SEED_FRAME_DIR", ".");
        /* Read at the last swap, after every context the saver made: the threads it drew with. */
        snprintf(path, sizeof path, "%s/threads", folder);
        FILE* threads = fopen(path, "we");
        if (threads) {
            fprintf(threads, "%s\n", setting("LP_NUM_THREADS", "unset"));
            fclose(threads);
        }
        snprintf(path, sizeof path, "%s/done", folder);
        FILE* marker = fopen(path, "we");
        if (marker) fclose(marker);
        finished = 1;
    }
    free(pixels);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static GlxSwapBuffers next;
    if (!next) next = (GlxSwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (!finished) recordFrame();
    if (next) next(display, drawable);
    ++frames;
}
