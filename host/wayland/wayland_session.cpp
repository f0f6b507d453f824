#include "host/wayland/wayland_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-session-lock-v1-client.h"
#include "host/linux/monotonic_clock.h"
#include "host/linux/stop_request.h"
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
constexpr std::uint32_t kLockManagerVersion = 1;

WaylandSession& sessionOf(void* data) {
    return *static_cast<WaylandSession*>(data);
}

// Binds at the lower of the two versions. Asking for more than the offer is a protocol error, and
// more than the known version could bring events the listeners have no entry for. With 5 known, an
// offer of 7 binds 5 and an offer of 3 binds 3.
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
void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
    // An output may list several modes; only the one in use gives its size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
}

// Marks the end of one batch of the output's properties, after which they can be taken together.
void outputDone(void* data, wl_output*) {
    static_cast<WaylandOutput*>(data)->described = true;
}

void outputScale(void* data, wl_output*, std::int32_t factor) {
    // outputLogicalSize divides by the scale, so it is kept at 1 or more.
    static_cast<WaylandOutput*>(data)->scale = factor > 0 ? factor : 1;
}

void outputName(void* data, wl_output*, const char* name) {
    static_cast<WaylandOutput*>(data)->name = name;
}

// Not used, but libwayland aborts when an event meets a null handler, so the empty functions here
// fill their places in the listeners.
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

void xdgOutputPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    output->logicalX = x;
    output->logicalY = y;
}

// The size in the compositor's layout, which outputLogicalSize prefers to the one worked out from
// the mode.
void xdgOutputSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
}
void xdgOutputDone(void*, zxdg_output_v1*) {}

void xdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    // wl_output's own name, from version 4 on, says the same.
    WaylandOutput* output = static_cast<WaylandOutput*>(data);
    // outputName overwrites and this fills only a gap, so wl_output's name wins whichever event
    // comes first.
    if (output->name.empty()) output->name = name;
}

void xdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {xdgOutputPosition, xdgOutputSize, xdgOutputDone,
                                                    xdgOutputName, xdgOutputDescription};

// Needs both the manager and the output, which the registry may announce in either order. It is
// therefore called when either arrives, and does nothing while the manager is missing or when the
// output already has its xdg output.
void describeOutputInLayout(WaylandSession& session, WaylandOutput& output) {
    if (session.xdgOutputManager == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput =
        zxdg_output_manager_v1_get_xdg_output(session.xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

// A compositor may treat a client that leaves pings unanswered as hung.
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
    } else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0 &&
               session.forLock) {
        session.lockManager = bindGlobal<ext_session_lock_manager_v1>(
            registry, name, &ext_session_lock_manager_v1_interface, version, kLockManagerVersion);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && session.useSeat &&
               session.seat == nullptr) {
        session.seat =
            bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
        if (session.forLock) {
            listenToLockSeat(session.seat, &session.lockInput);
        } else {
            listenToSeat(session.seat, &session.input);
        }
    } else if (bindScaleGlobal(&session.scaling, registry, name, interface, version)) {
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

// The event gives only the global's number, so the output is found by the number stored when it
// was bound. Removals of other globals match nothing and are ignored.
void registryGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    WaylandSession& session = sessionOf(data);
    for (auto it = session.outputs.begin(); it != session.outputs.end(); ++it) {
        if ((*it)->globalName != name) continue;
        // Kept alive, because its listeners and its surface may still be in use. Out of outputs,
        // it is no longer found by outputOfSurface.
        session.removedOutputs.push_back(std::move(*it));
        session.outputs.erase(it);
        // The erase made the iterator invalid, and a number belongs to one global, so the search
        // ends here.
        return;
    }
}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// The path wl_display_connect tries for WAYLAND_DISPLAY (wayland-0 when unset): the name itself
// when it is a full path, else the name in XDG_RUNTIME_DIR; empty when there is none.
std::string socketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0') name = "wayland-0";
    if (name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') return "";
    return std::string(runtime) + "/" + name;
}

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Why a connection to the socket failed, from the path itself where it tells (none there, or
// not a socket), else from the connect's own error.
std::string whyNotConnected(int connectError) {
    const std::string path = std::getenv("WAYLAND_SOCKET") == nullptr ? socketPath() : "";
    struct stat status;
    if (!path.empty() && stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? "no such file" : lowerFirst(std::strerror(errno));
    }
    if (!path.empty() && !S_ISSOCK(status.st_mode)) return "not a socket";
    if (connectError == ECONNREFUSED) return "connection refused (nothing listens on it)";
    return connectError != 0 ? lowerFirst(std::strerror(connectError)) : "the connection failed";
}

// Where wl_display_connect looks, as it does: WAYLAND_SOCKET, else WAYLAND_DISPLAY (wayland-0
// when unset) as a full path or a name in XDG_RUNTIME_DIR.
std::string socketTried() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET")) {
        return std::string("the socket WAYLAND_SOCKET gives (") + socket + ")";
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0') name = "wayland-0";
    // A full path is used as it stands, without the runtime directory.
    if (name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        // With neither variable set, the message reads "wayland-0 (XDG_RUNTIME_DIR is not set)".
        return std::string(name) + " (XDG_RUNTIME_DIR is not set)";
    }
    return std::string(runtime) + "/" + name;
}

void syncDone(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener kSyncListener = {syncDone};

enum class Answer {
    Answered,
    Broken,   // the connection failed after the peer had spoken Wayland
    Silent,   // nothing, or not even one whole message, within the time
    Junk,     // what came is no Wayland message
    Closed,   // closed without a byte
    Stopped,  // a stop signal came
};

// What the peer has said so far: its first message is checked before libwayland reads it,
// since libwayland passes over a message for an object it does not know and waits for ever on
// one that claims to be longer than what came.
struct Hearing {
    bool heard = false;    // a byte has come
    bool checked = false;  // the first message's header was a Wayland one
};

// Wayland's limit of a message's size, header and all.
constexpr std::uint32_t kLargestMessage = 4096;

// Before the first read: whether the first message's header names an object the program has
// made (none newer than newestId) and a size that a message may have. Peeks, leaving the
// bytes for libwayland.
Answer checkFirstHeader(int descriptor, std::uint32_t newestId, Hearing* hearing) {
    std::uint32_t header[2] = {0, 0};
    const ssize_t got = recv(descriptor, header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
    // A peer that closes with the program's requests unread resets the connection instead.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Answer::Silent;
    if (got <= 0) return hearing->heard ? Answer::Broken : Answer::Closed;
    hearing->heard = true;
    if (got < static_cast<ssize_t>(sizeof header)) return Answer::Silent;
    const std::uint32_t size = header[1] >> 16;
    if (header[0] == 0 || header[0] > newestId || size < sizeof header || size % 4 != 0 ||
        size > kLargestMessage) {
        return Answer::Junk;
    }
    hearing->checked = true;
    return Answer::Answered;
}

// wl_display_roundtrip with a limit: libwayland's own waits for ever on a peer that never
// answers. Wakes for a stop signal too, which the caller then obeys.
Answer roundtripWithin(wl_display* display, int milliseconds, Hearing* hearing) {
    bool done = false;
    wl_callback* sync = wl_display_sync(display);
    const std::uint32_t newestId = wl_proxy_get_id(reinterpret_cast<wl_proxy*>(sync));
    wl_callback_add_listener(sync, &kSyncListener, &done);
    const std::int64_t deadline = monotonicMicroseconds() + std::int64_t{milliseconds} * 1000;
    Answer answer = Answer::Answered;
    while (!done) {
        if (stopRequestSignal() != 0) {
            answer = Answer::Stopped;
            break;
        }
        if (wl_display_prepare_read(display) != 0) {
            // Events already queued come first; the answer may be among them.
            if (wl_display_dispatch_pending(display) < 0) {
                answer = Answer::Broken;
                break;
            }
            continue;
        }
        const bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
        const std::int64_t left = deadline - monotonicMicroseconds();
        if (left <= 0) {
            wl_display_cancel_read(display);
            answer = Answer::Silent;
            break;
        }
        pollfd waits[2] = {{wl_display_get_fd(display), POLLIN, 0},
                           {stopRequestDescriptor(), POLLIN, 0}};
        if (unsent) waits[0].events |= POLLOUT;
        const int polled = poll(waits, 2, static_cast<int>((left + 999) / 1000));
        if (polled > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            !hearing->checked) {
            const Answer first = checkFirstHeader(waits[0].fd, newestId, hearing);
            if (first != Answer::Answered) {
                wl_display_cancel_read(display);
                if (first != Answer::Silent) {
                    answer = first;
                    break;
                }
                // Part of a header: the rest is waited for without spinning on it.
                poll(&waits[1], 1, 10);
                continue;
            }
        }
        if (polled > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (wl_display_read_events(display) < 0) {
                answer = Answer::Broken;
                break;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            answer = Answer::Broken;
            break;
        }
    }
    wl_callback_destroy(sync);
    return answer;
}

}  // namespace

bool roundTripWithin(WaylandSession& session, int milliseconds) {
    // On an open session, whose compositor has spoken Wayland from its first message.
    Hearing hearing;
    hearing.heard = true;
    hearing.checked = true;
    return roundtripWithin(session.display, milliseconds, &hearing) == Answer::Answered;
}

bool openWaylandSession(WaylandSession* session, int answerMilliseconds, std::string* problem) {
    session->input.session = session;
    session->lockInput.session = session;
    // libwayland would say so too, in a line of its own beside the program's.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (std::getenv("WAYLAND_SOCKET") == nullptr && (name == nullptr || name[0] != '/') &&
        (runtime == nullptr || runtime[0] == '\0')) {
        *problem = "cannot connect to a Wayland compositor at " + socketTried();
        return false;
    }
    errno = 0;
    session->display = wl_display_connect(nullptr);
    if (session->display == nullptr) {
        const int connectError = errno;
        *problem = "cannot connect to a Wayland compositor at " + socketTried() + ": " +
                   whyNotConnected(connectError);
        return false;
    }
    session->registry = wl_display_get_registry(session->display);
    wl_registry_add_listener(session->registry, &kRegistryListener, session);
    // The first round trip brings the globals, the second what the outputs say of themselves.
    Hearing hearing;
    for (int trip = 0; trip < 2; ++trip) {
        const Answer answer = roundtripWithin(session->display, answerMilliseconds, &hearing);
        if (answer == Answer::Answered) continue;
        const bool notWayland =
            answer == Answer::Junk ||
            (answer == Answer::Silent && hearing.heard && !hearing.checked) ||
            (answer == Answer::Broken && wl_display_get_error(session->display) == EPROTO);
        if (notWayland) {
            *problem = "what answered at " + socketTried() + " does not speak Wayland";
        } else if (answer == Answer::Closed) {
            *problem = "the socket " + socketTried() +
                       " accepted the connection and closed it: no Wayland compositor answered";
        } else if (answer == Answer::Silent) {
            *problem = "the socket " + socketTried() + " accepted the connection but no Wayland " +
                       "compositor answered within " + std::to_string(answerMilliseconds / 1000) +
                       " s";
        } else if (answer == Answer::Broken) {
            *problem = "the Wayland compositor at " + socketTried() + " went away";
        } else {
            *problem = "stopped while connecting";
        }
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
    releaseLockSeatDevices(session.lockInput);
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
    releaseScaleGlobals(session.scaling);
    if (session.xdgOutputManager != nullptr) {
        zxdg_output_manager_v1_destroy(session.xdgOutputManager);
        session.xdgOutputManager = nullptr;
    }
    if (session.lockManager != nullptr) {
        ext_session_lock_manager_v1_destroy(session.lockManager);
        session.lockManager = nullptr;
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

// Finds the output whose surface an event names, or null when none of the current ones owns it;
// removed outputs are not searched.
WaylandOutput* outputOfSurface(WaylandSession& session, wl_surface* surface) {
    for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
        if (output->surface.surface == surface) return output.get();
    }
    return nullptr;
}

// Releases only the output's description objects; output.surface is left as it is, and
// closeOutputSurface is what releases that. The pointers are cleared, so a second call does
// nothing.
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

void outputLogicalSize(const WaylandOutput& output, int* width, int* height) {
    // A layout size is preferred because it can reflect a fractional scale: 3840 x 2160 at 1.5 is
    // 2560 x 1440, which no whole-number factor gives. Without one, the mode is divided by the
    // scale, so 3840 x 2160 at 2 gives 1920 x 1080.
    if (output.logicalWidth > 0 && output.logicalHeight > 0) {
        *width = output.logicalWidth;
        *height = output.logicalHeight;
        return;
    }
    *width = output.modeWidth / output.scale;
    *height = output.modeHeight / output.scale;
}
