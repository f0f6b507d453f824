/*
 * Copies each output's picture from the compositor into shared memory and turns it into upright
 * RGB. copyOutputs binds the two globals it needs, starts a CopyJob for every output and waits for
 * all of them together in dispatchUntil. Meanwhile the frame events drive each job: a usable
 * buffer offer is noted, startCopy makes the buffer and asks for the copy, and a ready event or a
 * failure finishes the job. Then uprightPicture converts the jobs that succeeded, and everything
 * is released. One deadline covers the whole exchange, so a silent compositor cannot hold the
 * caller.
 */
#include "host/wayland/screen_copy.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/linux/monotonic_clock.h"
#include "host/linux/stop_request.h"
#include "pictures/desktop_atlas.h"
#include "pictures/sample_buffer.h"
#include "wlr-screencopy-unstable-v1-client.h"

namespace {

constexpr std::uint32_t kScreenCopyVersion = 3;  // buffer_done: every format offered first
// A compositor answers and copies an output within a frame or two; one that takes this long
// does not.
constexpr std::int64_t kCopyMicroseconds = 5000000;

struct CopyGlobals {
    zwlr_screencopy_manager_v1* manager = nullptr;
    wl_shm* shm = nullptr;
};

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    CopyGlobals& globals = *static_cast<CopyGlobals*>(data);
    if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
        globals.manager == nullptr) {
        // Binding above the advertised version is a protocol error, so the lower of the two is
        // taken; with an older compositor the copy is then started from frameBuffer.
        globals.manager = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface,
                             std::min(version, kScreenCopyVersion)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals.shm == nullptr) {
        globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// One output's copy, from the frame's first event to its ready or failed.
struct CopyJob {
    // Points into the caller's vector, which has to outlive the job.
    const OutputToCopy* output = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    bool formatChosen = false;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool tooLarge = false;
    // Here and below, -1 or null means not acquired, which is what releaseJob goes by.
    int fd = -1;
    void* pixels = nullptr;
    std::size_t size = 0;
    wl_buffer* buffer = nullptr;
    bool yInverted = false;
    bool finished = false;
    std::string problem;  // empty once ready
};

// Four bytes a pixel with one byte a channel, which the arithmetic in uprightPicture relies on.
bool readsFormat(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
           format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

void fail(CopyJob& job, const std::string& problem) {
    if (job.finished) return;
    job.problem = problem;
    job.finished = true;
}

// The shared-memory buffer of the size the compositor asked for, and the copy into it.
void startCopy(CopyJob& job) {
    if (job.finished) return;
    if (!job.formatChosen && job.tooLarge) {
        char text[96];
        std::snprintf(text, sizeof text, "too large (%d x %d pixels)", job.width, job.height);
        fail(job, text);
        return;
    }
    if (!job.formatChosen) {
        fail(job, "no shared-memory format the saver reads");
        return;
    }
    // The stride and not the width counts, since rows may be padded: 1080 rows of 7680 bytes make
    // 8294400.
    job.size = static_cast<std::size_t>(job.stride) * static_cast<std::size_t>(job.height);
    job.fd = memfd_create("vorlane-screen-copy", MFD_CLOEXEC);
    // A new memfd is empty, and touching a mapping past its end would raise SIGBUS, so it gets its
    // full size first.
    if (job.fd < 0 || ftruncate(job.fd, static_cast<off_t>(job.size)) != 0) {
        fail(job, "no shared memory for the copy");
        return;
    }
    job.pixels = mmap(nullptr, job.size, PROT_READ | PROT_WRITE, MAP_SHARED, job.fd, 0);
    if (job.pixels == MAP_FAILED) {
        // MAP_FAILED is not null, and releaseJob would try to unmap it.
        job.pixels = nullptr;
        fail(job, "no shared memory for the copy");
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(job.shm, job.fd, static_cast<std::int32_t>(job.size));
    job.buffer = wl_shm_pool_create_buffer(pool, 0, job.width, job.height, job.stride, job.format);
    // The buffer keeps the pool's memory alive, so the pool itself can go at once.
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(job.frame, job.buffer);
}

void frameBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                 std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    CopyJob& job = *static_cast<CopyJob*>(data);
    // The first offer that passes the checks wins; later ones are ignored.
    if (job.formatChosen || !readsFormat(format)) return;
    // The sides are checked before the stride, so only bounded widths are multiplied. For a width
    // of 1920 the stride may run from 7680 to 11776 bytes, that is up to 4096 bytes of padding a
    // row.
    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(kLargestScreenSide) ||
        height > static_cast<std::uint32_t>(kLargestScreenSide) || stride < width * 4u ||
        stride > width * 4u + 4096u) {
        job.tooLarge = width > static_cast<std::uint32_t>(kLargestScreenSide) ||
                       height > static_cast<std::uint32_t>(kLargestScreenSide);
        // Cut to a million so that any 32-bit value fits an int; the numbers serve only the
        // message.
        job.width = static_cast<int>(std::min(width, 1000000u));
        job.height = static_cast<int>(std::min(height, 1000000u));
        return;
    }
    job.formatChosen = true;
    job.format = format;
    job.width = static_cast<int>(width);
    job.height = static_cast<int>(height);
    job.stride = static_cast<int>(stride);
    // Before version 3 the one buffer event is all the compositor says before the copy.
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) startCopy(job);
}

void frameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<CopyJob*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void frameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) {
    // An empty problem together with finished is what marks a success.
    static_cast<CopyJob*>(data)->finished = true;
}

void frameFailed(void* data, zwlr_screencopy_frame_v1*) {
    fail(*static_cast<CopyJob*>(data), "the compositor could not copy it");
}

// Part of the listener all the same, because libwayland aborts on an event whose handler is null.
void frameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}

void frameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}

void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    startCopy(*static_cast<CopyJob*>(data));
}

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    frameBuffer, frameFlags, frameReady, frameFailed, frameDamage, frameDmabuf, frameBufferDone};

bool turnsSideways(int transform) {
    return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
           transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
           transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

// The copied buffer as the user sees the output: rows in order, turned upright, RGB; false when
// its samples cannot be allocated.
bool uprightPicture(const CopyJob& job, DecodedPicture* out) {
    const int transform = job.output->transform;
    const bool sideways = turnsSideways(transform);
    // A quarter turn swaps the sides: a 3840 x 2160 buffer at transform 90 becomes a 2160 x 3840
    // picture.
    out->width = sideways ? job.height : job.width;
    out->height = sideways ? job.width : job.height;
    out->components = 3;
    out->orientation = 1;
    if (!allocateSamples(&out->samples, static_cast<std::size_t>(out->width) *
                                            static_cast<std::size_t>(out->height) * 3u)) {
        return false;
    }
    // In memory XRGB8888 is B, G, R, X and XBGR8888 is R, G, B, X.
    const bool redFirst =
        job.format == WL_SHM_FORMAT_XBGR8888 || job.format == WL_SHM_FORMAT_ABGR8888;
    const unsigned char* pixels = static_cast<const unsigned char*>(job.pixels);
    unsigned char* to = out->samples.data();
    // Goes over the upright picture and looks up the source of each pixel, so the samples are
    // written in order without gaps.
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            int bufferX = 0;
            int bufferY = 0;
            transformedPixel(transform, out->width, out->height, x, y, &bufferX, &bufferY);
            // Applied after the transform, because it concerns the buffer's own rows: in 1080
            // rows, row 0 is found at 1079.
            if (job.yInverted) bufferY = job.height - 1 - bufferY;
            const unsigned char* pixel =
                pixels + static_cast<std::size_t>(bufferY) * static_cast<std::size_t>(job.stride) +
                static_cast<std::size_t>(bufferX) * 4u;
            *to++ = redFirst ? pixel[0] : pixel[2];
            *to++ = pixel[1];
            *to++ = redFirst ? pixel[2] : pixel[0];
        }
    }
    return true;
}

// Works for a job that stopped at any step, and a second call does nothing, since each handle is
// reset once released.
void releaseJob(CopyJob& job) {
    if (job.buffer != nullptr) {
        wl_buffer_destroy(job.buffer);
        job.buffer = nullptr;
    }
    if (job.frame != nullptr) {
        zwlr_screencopy_frame_v1_destroy(job.frame);
        job.frame = nullptr;
    }
    if (job.pixels != nullptr) {
        munmap(job.pixels, job.size);
        job.pixels = nullptr;
    }
    if (job.fd >= 0) {
        close(job.fd);
        job.fd = -1;
    }
}

void releaseGlobals(CopyGlobals& globals) {
    if (globals.manager != nullptr) {
        zwlr_screencopy_manager_v1_destroy(globals.manager);
        globals.manager = nullptr;
    }
    if (globals.shm != nullptr) {
        wl_shm_destroy(globals.shm);
        globals.shm = nullptr;
    }
}

// True for an empty list too, so with no outputs copyOutputs succeeds with no pictures.
bool allFinished(const std::vector<std::unique_ptr<CopyJob>>& jobs) {
    for (const std::unique_ptr<CopyJob>& job : jobs) {
        if (!job->finished) return false;
    }
    return true;
}

// Reads and handles the compositor's events until done() holds, the time is up or the saver
// is told to stop; false when the connection fails or time runs out.
template <typename Done>
bool dispatchUntil(wl_display* display, std::int64_t deadline, Done done) {
    while (!done()) {
        // Worked out anew each turn, because the deadline is a fixed moment and events can wake
        // the loop many times before it.
        const std::int64_t left = deadline - monotonicMicroseconds();
        if (left <= 0 || stopRequestSignal() != 0) return false;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) return false;
        }
        // The events just handled may have brought what is waited for; polling now could sleep
        // with nothing more to come.
        if (done()) {
            wl_display_cancel_read(display);
            break;
        }
        wl_display_flush(display);
        // The stop request only wakes the poll; the check at the top of the loop acts on it.
        pollfd waits[2] = {{wl_display_get_fd(display), POLLIN, 0},
                           {stopRequestDescriptor(), POLLIN, 0}};
        // Rounded up, so that a remainder of 300 microseconds waits 1 millisecond instead of
        // spinning at 0.
        const int polled = poll(waits, 2, static_cast<int>((left + 999) / 1000));
        if (polled > 0 && (waits[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) return false;
        } else {
            wl_display_cancel_read(display);
            if (polled < 0 && errno != EINTR) return false;
            // A compositor that went without a last word leaves nothing to read.
            if (polled > 0 && (waits[0].revents & (POLLERR | POLLHUP)) != 0) return false;
        }
        if (wl_display_dispatch_pending(display) < 0) return false;
    }
    return true;
}

void syncDone(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener kSyncListener = {syncDone};

// A round trip that gives up at the deadline: a compositor that has stopped must not hold the
// saver's start for ever.
bool boundedRoundTrip(wl_display* display, std::int64_t deadline) {
    bool answered = false;
    wl_callback* sync = wl_display_sync(display);
    if (sync == nullptr) return false;
    wl_callback_add_listener(sync, &kSyncListener, &answered);
    const bool done = dispatchUntil(display, deadline, [&] { return answered; });
    // Destroyed on a timeout too: a late event would otherwise write to answered after this
    // function has returned.
    wl_callback_destroy(sync);
    return done;
}

}  // namespace

void transformedPixel(int transform, int uprightWidth, int uprightHeight, int x, int y,
                      int* bufferX, int* bufferY) {
    // The transform turns the upright picture counter-clockwise, after mirroring it left to
    // right for the flipped ones.
    if (transform >= WL_OUTPUT_TRANSFORM_FLIPPED) x = uprightWidth - 1 - x;
    // The low two bits are the turn and the third is the flip. For an upright 1080 x 1920 picture,
    // transform 90 puts pixel (0, 0) at (0, 1079) of the 1920 x 1080 buffer, and transform 270
    // puts it at (1919, 0). Flipped and turned by 90, x first becomes 1079, so the pixel lands at
    // (0, 0).
    switch (transform & 3) {
        case WL_OUTPUT_TRANSFORM_90:
            *bufferX = y;
            *bufferY = uprightWidth - 1 - x;
            break;
        case WL_OUTPUT_TRANSFORM_180:
            *bufferX = uprightWidth - 1 - x;
            *bufferY = uprightHeight - 1 - y;
            break;
        case WL_OUTPUT_TRANSFORM_270:
            *bufferX = uprightHeight - 1 - y;
            *bufferY = x;
            break;
        default:
            *bufferX = x;
            *bufferY = y;
            break;
    }
}

bool copyOutputs(wl_display* display, const std::vector<OutputToCopy>& outputs,
                 std::vector<DecodedPicture>* screens, std::string* problem, std::FILE* messages,
                 const char* saying) {
    CopyGlobals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // One deadline for both waits: what the round trip uses up is missing from the copies' time.
    const std::int64_t deadline = monotonicMicroseconds() + kCopyMicroseconds;
    // The compositor sends its globals before the answer to the sync, so one round trip is enough
    // to learn of both.
    const bool answered = boundedRoundTrip(display, deadline);
    wl_registry_destroy(registry);
    if (!answered) {
        problem->assign("the Wayland compositor did not answer");
        releaseGlobals(globals);
        return false;
    }
    if (globals.manager == nullptr || globals.shm == nullptr) {
        problem->assign("the compositor offers no screen copy (wlr-screencopy)");
        releaseGlobals(globals);
        return false;
    }
    std::vector<std::unique_ptr<CopyJob>> jobs;
    for (const OutputToCopy& output : outputs) {
        // Allocated singly, because the listener keeps the address and a growing vector would move
        // the jobs.
        std::unique_ptr<CopyJob> job(new CopyJob);
        job->output = &output;
        job->shm = globals.shm;
        // Without the pointer: it is not part of the desktop, and the saver hides it.
        job->frame = zwlr_screencopy_manager_v1_capture_output(globals.manager, 0, output.output);
        zwlr_screencopy_frame_v1_add_listener(job->frame, &kFrameListener, job.get());
        jobs.push_back(std::move(job));
    }
    const bool finished = dispatchUntil(display, deadline, [&] { return allFinished(jobs); });
    for (std::unique_ptr<CopyJob>& job : jobs) {
        DecodedPicture picture;
        // uprightPicture sets the size before it allocates, so the message can name it even on
        // failure.
        if (job->finished && job->problem.empty() && !uprightPicture(*job, &picture)) {
            job->problem = notEnoughMemoryFor(picture.width, picture.height);
        }
        if (job->finished && job->problem.empty()) {
            screens->push_back(std::move(picture));
        } else if (job->finished || finished) {
            // Reached after a timeout too, for jobs that had already failed; those still open stay
            // out, as problem speaks for them.
            std::fprintf(messages, "%s: %s: %s\n", saying, job->output->name.c_str(),
                         job->problem.c_str());
        }
        releaseJob(*job);
    }
    releaseGlobals(globals);
    if (!finished) {
        problem->assign("the compositor did not copy the outputs in time");
        // After a timeout no partial set is returned: pictures already converted go too, with
        // anything the caller had in the vector.
        screens->clear();
        return false;
    }
    // Also true when every output was left out with a message, so the caller has to look at
    // screens.
    return true;
}
