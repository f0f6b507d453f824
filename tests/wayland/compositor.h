#pragma once
// Real compositors for the Wayland saver's tests, each test its own: Debian's sway and labwc on
// their headless backend with the pixman renderer, run as an unprivileged user (sway refuses
// root), and weston on its headless backend. The saver and the tools (grim, swaymsg, wtype) run as
// the test's user and reach the compositor's socket by its full path.
#include <sys/types.h>

#include <string>
#include <vector>

struct HeadlessOutput {
    int width = 0;
    int height = 0;
    int scale = 1;
};

enum class CompositorKind { Sway, Labwc, Weston, Cage };

struct Compositor {
    CompositorKind kind = CompositorKind::Sway;
    pid_t pid = -1;
    std::string directory;      // the test's own: config, runtime dir, logs
    std::string runtimeDir;     // XDG_RUNTIME_DIR, owned by the compositor's user, mode 0700
    std::string socketPath;     // the Wayland socket, as WAYLAND_DISPLAY takes a full path
    std::string ipcSocketPath;  // sway's, for swaymsg
};

// A picture, red, green and blue a pixel, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    3];
    }
};

// The unprivileged user that compositors run as when the test runs as root: nobody unless a
// test names one of its own (the lock's tests: the user whose password unlocks).
void runCompositorsAs(const std::string& user);

// Starts sway with outputs HEADLESS-1, HEADLESS-2, … of the given sizes side by side, the first
// `created` of them there from the start (all when -1; swaymsg create_output adds the next),
// its configuration these outputs and extraConfig, and waits until it answers on both sockets.
bool startSway(const std::vector<HeadlessOutput>& outputs, const std::string& extraConfig,
               Compositor* out, std::string* problem, int created = -1);

// sway nested in another: the guest on wlroots' Wayland backend, each of its outputs WL-1,
// WL-2, … a floating window of the host (a headless sway) of the given size. Closing such a
// window removes the guest's output for real, as unplugging a monitor does, which the headless
// backend cannot do. The guest starts with `outputs` of them; create_output adds more. Each
// comes to its size once the host has placed its window: judge the size by a screenshot.
struct NestedSway {
    Compositor host;
    Compositor guest;
};

bool startNestedSway(int outputs, int width, int height, NestedSway* out, std::string* problem);

// Closes the host's window of the guest's output (WL-1, …) and waits until the guest no longer
// lists that output; false when it still does.
bool removeNestedOutput(const NestedSway& sway, const std::string& outputName,
                        std::string* problem);

void stopNestedSway(NestedSway& sway, bool sigkillGuest = false);

// Whether sway lists an output of that name.
bool swayHasOutput(const Compositor& compositor, const std::string& outputName);

// Whether the tests that start sway are to start labwc in its place, for the cases it serves
// (VORLANE_TEST_COMPOSITOR=labwc).
bool labwcChosen();

// Starts labwc on its headless backend with outputs HEADLESS-1, HEADLESS-2, … of the given
// sizes side by side (set by wlr-randr once it is up).
bool startLabwc(const std::vector<HeadlessOutput>& outputs, Compositor* out, std::string* problem);

// Starts weston's headless backend with one output, its screenshooter allowed.
bool startWeston(int width, int height, Compositor* out, std::string* problem);

// Starts cage, the kiosk compositor (xdg-shell, no layer shell), on its headless backend with
// one 1280 x 720 output, HEADLESS-1, and no program of its own to show. It needs Xwayland
// installed, though it never starts it here.
bool startCage(Compositor* out, std::string* problem);

// Starts labwc, the stacking compositor (layer shell and session lock, no tiling), on its
// headless backend with one 1280 x 720 output, HEADLESS-1, and a configuration of its own that
// starts nothing.
bool startLabwc(Compositor* out, std::string* problem);

// Kills the compositor (when sigkill, at once and without its teardown), waits for it and
// removes its directory.
void stopCompositor(Compositor& compositor, bool sigkill = false);

// Runs a tool against the compositor, its standard output into *output when not null; the
// tool's exit status, or -1 when it did not end normally.
int runTool(const Compositor& compositor, const std::vector<std::string>& argv,
            std::string* output = nullptr);

// Starts a tool against the compositor that runs beside the test, its output into logPath; its
// pid, or -1.
pid_t startTool(const Compositor& compositor, const std::vector<std::string>& argv,
                const std::string& logPath);

// swaymsg with the words of one command.
bool swayCommand(const Compositor& compositor, const std::string& command);

// The output's picture now: grim on sway and cage, weston's screenshooter on weston (its one
// output).
bool screenshot(const Compositor& compositor, const std::string& outputName, Image* out);

// Reads a binary PPM (P6, 8 bits).
bool parsePpm(const std::string& data, Image* out);

// The environment variables that connect a program to the compositor.
std::vector<std::pair<std::string, std::string>> compositorVariables(const Compositor& compositor);
