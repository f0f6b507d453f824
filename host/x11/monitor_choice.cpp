/*
 * Scans each list once in order and returns a rectangle by value, so nothing returned points into
 * the caller's arrays.
 */
#include "host/x11/monitor_choice.h"

namespace {

bool hasArea(const ScreenArea& area) {
    return area.width > 0 && area.height > 0;
}

}  // namespace

ScreenArea chooseFullscreenArea(const MonitorRecord* randrMonitors, int randrCount,
                                const ScreenArea* xineramaScreens, int xineramaCount,
                                const ScreenArea& wholeScreen) {
    const MonitorRecord* first = nullptr;
    for (int i = 0; i < randrCount; ++i) {
        const MonitorRecord& monitor = randrMonitors[i];
        if (!hasArea(monitor.area)) continue;
        if (monitor.primary) return monitor.area;
        // Only a fallback, so the loop goes on: a usable primary monitor third in the list still
        // beats this one.
        if (first == nullptr) first = &monitor;
    }
    if (first != nullptr) return first->area;
    for (int i = 0; i < xineramaCount; ++i) {
        if (hasArea(xineramaScreens[i])) return xineramaScreens[i];
    }
    return wholeScreen;
}
