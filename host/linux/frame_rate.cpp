/*
 * Adds up frames and busy time from swap to swap, and turns them into figures once the sample is
 * long enough.
 */
#include "host/linux/frame_rate.h"

bool countSwappedFrame(FrameRateCounter& counter, double frameStart, double swapTime,
                       double sampleSeconds, FrameRateFigures* figures) {
    if (counter.sampleStart < 0.0) {
        counter.sampleStart = swapTime;
        return false;
    }
    ++counter.frames;
    counter.busySeconds += swapTime - frameStart;
    const double elapsed = swapTime - counter.sampleStart;
    // The second test keeps a zero sampleSeconds from dividing by zero.
    if (elapsed < sampleSeconds || elapsed <= 0.0) return false;
    figures->framesPerSecond = static_cast<double>(counter.frames) / elapsed;
    figures->busyShare = counter.busySeconds / elapsed;
    // The closing swap opens the next sample, so no time is lost between samples.
    counter.sampleStart = swapTime;
    counter.frames = 0;
    counter.busySeconds = 0.0;
    return true;
}
