#include "host/wayland/wayland_session.h"

#include <algorithm>
#include <cstring>

#include "host/wayland/layer_shell_protocol.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

// The newest version of each interface that this program knows; a compositor may offer less.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kLayerShellVersion = 1;
constexpr std::uint32_t kWmBaseVersion = 1;
constexpr std::uint32_t kXdgOutputVersion = 3;  // names, and wl_output's done for them
constexpr std::uint32_t kOutputVersion = 4;     // names of its own
constexpr std::uint32_t kSeatVersion = 5;       // releasing devices, discrete axes

WaylandSession& sessionOf(void* data) {
    return *static_cast<WaylandSession*>(data);
}

template <typename Interface>
Interface* bindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
                      std::uint32_t offered, std::uint32_t known) {
    return static_cast<Interface*>(
        wl_registry_bind(registry, name, interface, std::min(offered, known)));
}

void outputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<WaylandOutput*>(data)->transform = transform;
}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}

void outputDone(void* data, wl_output*) {
    static_cast<WaylandOutput*>(data)->described = true;
}

void outputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<WaylandOutput*>(data)->scale = factor > 0 ? factor : 1;
}

void outputName(void* data, wl_output*, const char* name) {
    static_cast<WaylandOutput*>(data)->name = name;
}

void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

void xdgOutputPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    output->logicalX = x;
    output->logicalY = y;
}

void xdgOutputSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void xdgOutputDone(void*, zxdg_output_v1*) {}

void xdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    // wl_output's own name, from version 4 on, says the same.
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    if (output->name.empty()) output->name = name;
}

void xdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {xdgOutputPosition, xdgOutputSize, xdgOutputDone,
                                                    xdgOutputName, xdgOutputDescription};

void describeOutputInLayout(WaylandSession& session, WaylandOutput& output) {
    if (session.xdgOutputManager == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput =
        zxdg_output_manager_v1_get_xdg_output(session.xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void wmBasePing(void*, xdg_wm_base* wmBase, std::uint32_t serial) {
    xdg_wm_base_pong(wmBase, serial);
}

const xdg_wm_base_listener kWmBaseListener = {wmBasePing};

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    WaylandSession& session = sessionOf(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        session.compositor = bindGlobal<wl_compositor>(registry, name, &wl_compositor_interface,
                                                       version, kCompositorVersion);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        session.layerShell = bindGlobal<zwlr_layer_shell_v1>(
            registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        session.wmBase = bindGlobal<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version,
                                                 kWmBaseVersion);
        xdg_wm_base_add_listener(session.wmBase, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        session.xdgOutputManager = bindGlobal<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, version, kXdgOutputVersion);
        for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
            describeOutputInLayout(session, *output);
        }
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && session.useSeat &&
               session.seat == nullptr) {
        session.seat =
            bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
        listenToSeat(session.seat, &session.input);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        std::unique_ptr<WaylandOutput> output(new WaylandOutput);
        output->globalName = name;
        output->output =
            bindGlobal<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion);
        // Before version 2 there is no done event: what the output says is all there is.
        output->described = version < 2;
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        describeOutputInLayout(session, *output);
        session.outputs.push_back(std::move(output));
    }
}

void registryGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    WaylandSession& session = sessionOf(data);
    for (auto it = session.outputs.begin(); it != session.outputs.end(); ++it) {
        if ((*it)->globalName != name) continue;
        session.removedOutputs.push_back(std::move(*it));
        session.outputs.erase(it);
        return;
    }
}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

}  // namespace

bool openWaylandSession(WaylandSession* session, const char** problem) {
    session->input.session = session;
    session->display = wl_display_connect(nullptr);
    if (session->display == nullptr) {
        *problem = "cannot connect to a Wayland compositor (is WAYLAND_DISPLAY set?)";
        return false;
    }
    session->registry = wl_display_get_registry(session->display);
    wl_registry_add_listener(session->registry, &kRegistryListener, session);
    // The first round trip brings the globals, the second what the outputs say of themselves.
    if (wl_display_roundtrip(session->display) < 0 || wl_display_roundtrip(session->display) < 0) {
        *problem = "the Wayland compositor did not answer";
        closeWaylandSession(*session);
        return false;
    }
    if (session->compositor == nullptr) {
        *problem = "the Wayland compositor offers no wl_compositor";
        closeWaylandSession(*session);
        return false;
    }
    return true;
}

void closeWaylandSession(WaylandSession& session) {
    releaseSeatDevices(session.input);
    for (auto* list : {&session.outputs, &session.removedOutputs}) {
        for (const std::unique_ptr<WaylandOutput>& output : *list) releaseWaylandOutput(*output);
        list->clear();
    }
    if (session.seat != nullptr) {
        if (wl_seat_get_version(session.seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
            wl_seat_release(session.seat);
        } else {
            wl_seat_destroy(session.seat);
        }
        session.seat = nullptr;
    }
    if (session.xdgOutputManager != nullptr) {
        zxdg_output_manager_v1_destroy(session.xdgOutputManager);
        session.xdgOutputManager = nullptr;
    }
    if (session.wmBase != nullptr) {
        xdg_wm_base_destroy(session.wmBase);
        session.wmBase = nullptr;
    }
    if (session.layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(session.layerShell);
        session.layerShell = nullptr;
    }
    if (session.compositor != nullptr) {
        wl_compositor_destroy(session.compositor);
        session.compositor = nullptr;
    }
    if (session.registry != nullptr) {
        wl_registry_destroy(session.registry);
        session.registry = nullptr;
    }
    if (session.display != nullptr) {
        wl_display_disconnect(session.display);
        session.display = nullptr;
    }
}

WaylandOutput* outputOfSurface(WaylandSession& session, wl_surface* surface) {
    for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
        if (output->surface.surface == surface) return output.get();
    }
    return nullptr;
}

void releaseWaylandOutput(WaylandOutput& output) {
    if (output.xdgOutput != nullptr) {
        zxdg_output_v1_destroy(output.xdgOutput);
        output.xdgOutput = nullptr;
    }
    if (output.output != nullptr) {
        if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output.output);
        } else {
            wl_output_destroy(output.output);
        }
        output.output = nullptr;
    }
}
