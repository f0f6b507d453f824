#pragma once
// A desktop for the saver's --desktop to copy: a client of the test's own that covers each named
// output with a background layer surface showing that output's blocks.
#include <wayland-client.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pictures/desktop_blocks.h"
#include "tests/wayland/compositor.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

struct DesktopPainter;

struct PaintedOutput {
    DesktopPainter* painter = nullptr;
    std::string name;
    DesktopBlocks blocks;  // width and height come from the compositor's configure
    wl_output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
};

struct DesktopPainter {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::vector<std::unique_ptr<PaintedOutput>> outputs;  // every output, named or not
    bool failed = false;
};

// Connects and paints each output named in blocks (name, its blocks) until the compositor has
// configured and been handed every surface; false with problem set otherwise.
bool paintDesktop(const Compositor& compositor,
                  const std::vector<std::pair<std::string, DesktopBlocks>>& blocks,
                  DesktopPainter* out, std::string* problem);

void stopPainting(DesktopPainter& painter);

// How many pixels of a screenshot are near each block colour (as desktopColourCounts).
std::vector<int> blockColoursOn(const Image& shot);

// How many pixels of a screenshot are near any block colour.
long blockPixels(const Image& shot);
