#pragma once

// The frame rate as the screen sees it: frames swapped, divided by the time between the swap
// that opened the sample and the sample's last swap. The first swap only opens a sample, since
// the time before it says nothing about how often frames reach the screen.
struct FrameRateCounter {
    double sampleStart = -1.0;  // time of the swap that opened the sample; none before the first
    int frames = 0;             // swapped since then
    double busySeconds = 0.0;   // spent drawing and swapping those frames
};

struct FrameRateFigures {
    double framesPerSecond = 0.0;
    double busyShare = 0.0;  // of the sample's time, 0 … 1
};

// Counts one frame drawn from frameStart and swapped at swapTime (seconds, monotonic clock).
// Once a sample spans sampleSeconds or more, fills figures, starts the next sample at this swap
// and returns true.
bool countSwappedFrame(FrameRateCounter& counter, double frameStart, double swapTime,
                       double sampleSeconds, FrameRateFigures* figures);
