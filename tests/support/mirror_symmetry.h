#pragma once

#include <algorithm>
#include <cstdlib>

// How far a picture is from its own mirror image in the vertical line through its centre, which
// is one of the kaleidoscope's mirror lines: the share of the compared pixels of the left half
// whose colour differs from their mirror pixel's by more than `threshold` in some channel. With
// a `discRadius` above 0 only the pixels within that share of the shorter side from the centre
// are compared. pixelAt(x, y, channel) answers channels 0 to 2 (red, green, blue) as 0 to 255.
template <typename PixelAt>
double mirrorMismatch(int width, int height, int threshold, double discRadius, PixelAt pixelAt) {
    const double centreX = (width - 1) / 2.0;
    const double centreY = (height - 1) / 2.0;
    const double radius = discRadius * std::min(width, height);
    int compared = 0;
    int mismatched = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            const double dx = x - centreX;
            const double dy = y - centreY;
            if (discRadius > 0.0 && dx * dx + dy * dy > radius * radius) continue;
            ++compared;
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(pixelAt(x, y, channel) - pixelAt(width - 1 - x, y, channel)) >
                    threshold) {
                    ++mismatched;
                    break;
                }
            }
        }
    }
    return compared > 0 ? static_cast<double>(mismatched) / compared : 1.0;
}
