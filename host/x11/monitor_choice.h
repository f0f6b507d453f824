#pragma once

// A rectangle of the screen, in root-window pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct MonitorRecord {
    ScreenArea area;
    bool primary = false;
};

// Where a fullscreen window goes: RandR's primary monitor, else its first; with no RandR
// monitors, Xinerama's first screen; with neither, the whole screen. Monitors with no area
// are passed over, as a disabled output can leave one behind.
ScreenArea chooseFullscreenArea(const MonitorRecord* randrMonitors, int randrCount,
                                const ScreenArea* xineramaScreens, int xineramaCount,
                                const ScreenArea& wholeScreen);
