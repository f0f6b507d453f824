/*
 * Acts as a Wayland client of its own that fills chosen outputs with coloured blocks, and counts
 * those colours in screenshots. paintDesktop binds the globals through the registry listener,
 * gives each wanted output a background layer surface, then dispatches events until layerConfigure
 * has attached a buffer to each. The callbacks get their state through raw pointers to the
 * DesktopPainter and its PaintedOutputs, so the painter must stay at its address until
 * stopPainting. stopPainting also releases what a failed paintDesktop left behind.
 */
#include "tests/wayland/desktop_painter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "host/wayland/layer_shell_protocol.h"

namespace {

// The empty handlers are needed: libwayland aborts when an event arrives whose listener entry is
// null.
void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, std::int32_t) {}
// The string belongs to the event, so it is copied; paintDesktop looks outputs up by it.
void outputName(void* data, wl_output*, const char* name) {
    static_cast<PaintedOutput*>(data)->name = name;
}
void outputDescription(void*, wl_output*, const char*) {}

// The entries must stand in the order of the protocol's events.
const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    DesktopPainter& painter = *static_cast<DesktopPainter*>(data);
    auto is = [&](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    if (is(wl_compositor_interface)) {
        painter.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        painter.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface)) {
        painter.layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (is(wl_output_interface) && version >= 4) {
        std::unique_ptr<PaintedOutput> output(new PaintedOutput);
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 4));
        // The listener keeps this raw pointer. The PaintedOutput is on the heap, so it stays valid
        // when the vector grows or takes over ownership.
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        painter.outputs.push_back(std::move(output));
    }
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// Returns null if the shared memory cannot be made or mapped; otherwise the caller owns the
// buffer. At 640 x 480 the stride is 2560 bytes and the size 1228800.
wl_buffer* blockBuffer(wl_shm* shm, const DesktopBlocks& blocks) {
    const int stride = blocks.width * 4;
    const int size = stride * blocks.height;
    const int fd = memfd_create("vorlane-test-desktop", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        // The descriptor is open here if only ftruncate failed.
        if (fd >= 0) close(fd);
        return nullptr;
    }
    void* mapped =
        mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    const std::vector<unsigned char> rgb = desktopBlockPixels(blocks);
    std::uint32_t* pixel = static_cast<std::uint32_t*>(mapped);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        // Packs one pixel as XRGB: the bytes 255, 0, 255 become 0xffff00ff.
        pixel[i] = 0xff000000u | (static_cast<std::uint32_t>(rgb[3 * i]) << 16) |
                   (static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    }
    munmap(mapped, static_cast<size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, blocks.width, blocks.height, stride,
                                                  WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
    // sending, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// The first configure fixes the size and makes the buffer; a later one attaches that same buffer
// again. The acknowledgement must come before the commit that answers it.
void layerConfigure(void* data, zwlr_layer_surface_v1* layerSurface, std::uint32_t serial,
                    std::uint32_t width, std::uint32_t height) {
    PaintedOutput& output = *static_cast<PaintedOutput*>(data);
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    if (output.buffer == nullptr) {
        output.blocks.width = static_cast<int>(width);
        output.blocks.height = static_cast<int>(height);
        output.buffer = blockBuffer(output.painter->shm, output.blocks);
        if (output.buffer == nullptr) {
            // configured stays false, so it is this flag that ends the wait in paintDesktop.
            output.painter->failed = true;
            return;
        }
    }
    wl_surface_attach(output.surface, output.buffer, 0, 0);
    wl_surface_damage(output.surface, 0, 0, output.blocks.width, output.blocks.height);
    wl_surface_commit(output.surface);
    output.configured = true;
}

void layerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<PaintedOutput*>(data)->painter->failed = true;
}

const zwlr_layer_surface_v1_listener kLayerListener = {layerConfigure, layerClosed};

}  // namespace

bool paintDesktop(const Compositor& compositor,
                  const std::vector<std::pair<std::string, DesktopBlocks>>& blocks,
                  DesktopPainter* out, std::string* problem) {
    out->display = wl_display_connect(compositor.socketPath.c_str());
    if (out->display == nullptr) {
        *problem = "cannot connect to the compositor";
        return false;
    }
    out->registry = wl_display_get_registry(out->display);
    wl_registry_add_listener(out->registry, &kRegistryListener, out);
    // Two round trips: the first brings the globals and binds the outputs, the second brings the
    // names of the outputs just bound. After one alone the names could still be empty.
    if (wl_display_roundtrip(out->display) < 0 || wl_display_roundtrip(out->display) < 0) {
        *problem = "the compositor did not answer";
        return false;
    }
    if (out->compositor == nullptr || out->shm == nullptr || out->layerShell == nullptr) {
        *problem = "the compositor offers no layer shell";
        return false;
    }
    for (const auto& wanted : blocks) {
        PaintedOutput* output = nullptr;
        for (const std::unique_ptr<PaintedOutput>& candidate : out->outputs) {
            if (candidate->name == wanted.first) output = candidate.get();
        }
        if (output == nullptr) {
            *problem = "no output " + wanted.first;
            return false;
        }
        output->blocks = wanted.second;
        output->surface = wl_compositor_create_surface(out->compositor);
        output->layerSurface = zwlr_layer_shell_v1_get_layer_surface(
            out->layerShell, output->surface, output->output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND,
            "vorlane-test-desktop");
        // Anchored to all four edges with no size set, the surface is given the output's full size
        // by the compositor.
        zwlr_layer_surface_v1_set_anchor(
            output->layerSurface,
            ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the surface also reaches under areas that panels reserve, instead of being moved
        // clear of them.
        zwlr_layer_surface_v1_set_exclusive_zone(output->layerSurface, -1);
        // Set before any event can be dispatched, since both layer callbacks go through painter.
        output->painter = out;
        zwlr_layer_surface_v1_add_listener(output->layerSurface, &kLayerListener, output);
        // A commit without a buffer asks for the first configure; attaching one before that would
        // be a protocol error.
        wl_surface_commit(output->surface);
    }
    for (;;) {
        bool all = true;
        for (const std::unique_ptr<PaintedOutput>& output : out->outputs) {
            // Outputs that were not named have no surface and are not waited for.
            if (output->surface != nullptr && !output->configured) all = false;
        }
        if (all || out->failed) break;
        if (wl_display_dispatch(out->display) < 0) {
            *problem = "the compositor went away";
            return false;
        }
    }
    if (out->failed) {
        *problem = "the compositor closed a surface or no buffer could be made";
        return false;
    }
    // Sends the last commits and waits until the compositor has handled them. The picture may
    // still reach the screen later, so callers poll screenshots.
    return wl_display_roundtrip(out->display) >= 0;
}

// Copes with a partly set up painter, and with a second call, because the reset at the end leaves
// display null. The proxies must be destroyed before the disconnect frees their connection.
void stopPainting(DesktopPainter& painter) {
    if (painter.display == nullptr) return;
    for (const std::unique_ptr<PaintedOutput>& output : painter.outputs) {
        if (output->buffer != nullptr) wl_buffer_destroy(output->buffer);
        // The role object goes before the surface it belongs to.
        if (output->layerSurface != nullptr) zwlr_layer_surface_v1_destroy(output->layerSurface);
        if (output->surface != nullptr) wl_surface_destroy(output->surface);
        if (output->output != nullptr) wl_output_release(output->output);
    }
    painter.outputs.clear();
    if (painter.layerShell != nullptr) zwlr_layer_shell_v1_destroy(painter.layerShell);
    if (painter.shm != nullptr) wl_shm_destroy(painter.shm);
    if (painter.compositor != nullptr) wl_compositor_destroy(painter.compositor);
    if (painter.registry != nullptr) wl_registry_destroy(painter.registry);
    wl_display_disconnect(painter.display);
    painter = DesktopPainter();
}

std::vector<int> blockColoursOn(const Image& shot) {
    // Screenshots hold three bytes a pixel without padding: channel 1 of pixel 2 is byte 7.
    return desktopColourCounts(shot.rgb.size() / 3, [&](size_t i, int channel) {
        return static_cast<int>(shot.rgb[i * 3 + static_cast<size_t>(channel)]);
    });
}

long blockPixels(const Image& shot) {
    long total = 0;
    for (int count : blockColoursOn(shot)) total += count;
    return total;
}
