// The screen copy on Debian's sway, headless: each output's copy as the user sees it, turned
// upright whatever the output's transform, at its scale's full resolution.
#include "host/wayland/screen_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pictures/desktop_blocks.h"
#include "tests/support/seconds.h"
#include "tests/wayland/compositor.h"
#include "tests/wayland/desktop_painter.h"

namespace {

// One connection to the compositor and what was learned on it. The listeners keep a pointer to
// this struct, so it must stay at the same address until the display is disconnected. A null
// output after connecting means that the registry announced none.
struct CopyClient {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_output* output = nullptr;
    int transform = 0;
};

void outputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
    // The raw transform value from the geometry event. It stays 0 until that event is dispatched,
    // and copyTheOutput hands it on to copyOutputs.
    static_cast<CopyClient*>(data)->transform = transform;
}
// These handlers are empty but must exist: the output is bound at version 4, which can send these
// events, and libwayland aborts when an event meets a null listener entry.
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, std::int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                            outputScale,    outputName, outputDescription};

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t) {
    CopyClient& client = *static_cast<CopyClient*>(data);
    // Further outputs are ignored once one is bound. Version 4 brings the name and description
    // events and covers the release request used when disconnecting.
    if (std::strcmp(interface, wl_output_interface.name) == 0 && client.output == nullptr) {
        client.output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 4));
        wl_output_add_listener(client.output, &kOutputListener, &client);
    }
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

// Connects to the compositor and binds its first output.
bool connectCopyClient(const Compositor& compositor, CopyClient* client) {
    client->display = wl_display_connect(compositor.socketPath.c_str());
    if (client->display == nullptr) return false;
    client->registry = wl_display_get_registry(client->display);
    wl_registry_add_listener(client->registry, &kRegistryListener, client);
    // Two roundtrips, since the output is bound only while the first one dispatches the globals.
    // The second brings the answer to that bind, the geometry event. Without it a turned output
    // would still carry transform 0.
    return wl_display_roundtrip(client->display) >= 0 &&
           wl_display_roundtrip(client->display) >= 0 && client->output != nullptr;
}

// The objects go before the display, because releasing them still needs the connection. The reset
// to an empty struct makes a second call harmless, and a half-made connection is accepted too.
void disconnectCopyClient(CopyClient& client) {
    if (client.output != nullptr) wl_output_release(client.output);
    if (client.registry != nullptr) wl_registry_destroy(client.registry);
    if (client.display != nullptr) wl_display_disconnect(client.display);
    client = CopyClient();
}

// copyOutputs on the client's output, with what it says.
bool copyTheOutput(CopyClient& client, std::vector<DecodedPicture>* screens, std::string* problem,
                   std::string* said) {
    // open_memstream allocates the buffer and updates both variables when the stream is flushed or
    // closed.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* messages = open_memstream(&buffer, &size);
    const bool copied =
        copyOutputs(client.display, {{client.output, client.transform, "HEADLESS-1"}}, screens,
                    problem, messages, "test: --desktop");
    // The close must come before the read of buffer and size, which are not settled until then.
    // Closing leaves the memory to the caller, hence the free after the copy into said.
    std::fclose(messages);
    said->assign(buffer, size);
    std::free(buffer);
    return copied;
}

// Each case gets a compositor, painter and client of its own, so no transform or scale carries
// over into the next one.
TEST(ScreenCopy, CopiesAnOutputUprightWhateverItsTransformAndScale) {
    struct Case {
        const char* transform;  // as sway's configuration names it
        HeadlessOutput mode;
        int uprightWidth;  // the copy's size: the mode's, turned
        int uprightHeight;
    };
    // Quarter turns swap the sides, so 640 x 480 at "90" becomes 480 x 640, while "180" keeps
    // them. The scale 2 case still expects 640 x 480: the copy is counted in pixels, not in the
    // 320 x 240 logical units of that output.
    const Case cases[] = {
        {"normal", {640, 480, 1}, 640, 480},     {"90", {640, 480, 1}, 480, 640},
        {"180", {640, 480, 1}, 640, 480},        {"270", {640, 480, 1}, 480, 640},
        {"flipped-90", {640, 480, 1}, 480, 640}, {"normal", {640, 480, 2}, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transform) + " scale " + std::to_string(c.mode.scale));
        Compositor compositor;
        std::string problem;
        ASSERT_TRUE(startSway({c.mode},
                              std::string("output HEADLESS-1 transform ") + c.transform + "\n",
                              &compositor, &problem))
            << problem;
        DesktopPainter painter;
        ASSERT_TRUE(paintDesktop(compositor, {{"HEADLESS-1", {0, 0, 4, 4, 0}}}, &painter, &problem))
            << problem;
        // What the user sees: grim's screenshot of the painted output.
        Image seen;
        // The painted blocks may reach the screen some time after paintDesktop returns, so
        // screenshots are repeated until one has the upright size and the first block's colour
        // near its top left corner. On 640 x 480 the sampled pixel is (80, 60), on 480 x 640 it is
        // (60, 80). The last screenshot then serves as the reference for the copy.
        bool painted = false;
        const double deadline = secondsNow() + 30.0;
        while (!painted && secondsNow() < deadline) {
            painted = screenshot(compositor, "HEADLESS-1", &seen) && seen.width == c.uprightWidth &&
                      seen.height == c.uprightHeight &&
                      seen.at(seen.width / 8, seen.height / 8)[0] == kDesktopBlockColour[0].r &&
                      seen.at(seen.width / 8, seen.height / 8)[1] == kDesktopBlockColour[0].g &&
                      seen.at(seen.width / 8, seen.height / 8)[2] == kDesktopBlockColour[0].b;
            if (!painted) pause(0.1);
        }
        ASSERT_TRUE(painted) << "the blocks never showed upright on the output";

        CopyClient client;
        ASSERT_TRUE(connectCopyClient(compositor, &client));
        std::vector<DecodedPicture> screens;
        std::string said;
        EXPECT_TRUE(copyTheOutput(client, &screens, &problem, &said)) << problem;
        EXPECT_EQ(said, "");
        ASSERT_EQ(screens.size(), 1u);
        const DecodedPicture& copy = screens[0];
        EXPECT_EQ(copy.width, c.uprightWidth);
        EXPECT_EQ(copy.height, c.uprightHeight);
        EXPECT_EQ(copy.components, 3);
        // Pixel for pixel what the user sees.
        ASSERT_EQ(copy.samples.size(), seen.rgb.size());
        size_t differing = 0;
        // Each comparison adds 0 or 1, so this counts differing colour components, not pixels. One
        // total keeps a wrong copy from reporting up to 921600 separate failures. The size check
        // above keeps the index within both arrays.
        for (size_t i = 0; i < seen.rgb.size(); ++i) differing += copy.samples[i] != seen.rgb[i];
        EXPECT_EQ(differing, 0u);

        // Both clients leave while the compositor still runs, and it is stopped last.
        disconnectCopyClient(client);
        stopPainting(painter);
        stopCompositor(compositor);
    }
}

// An output that is too large is skipped, not treated as a failure: copyOutputs still returns
// true, leaves the list empty and puts the reason into the messages.
TEST(ScreenCopy, RefusesAnOutputLargerThanTheSaverTakesInOneLine) {
    Compositor compositor;
    std::string problem;
    ASSERT_TRUE(startSway({{8200, 64, 1}}, "", &compositor, &problem)) << problem;
    Image seen;
    // The screenshot proves that the output really is 8200 pixels wide. On a smaller one the
    // refusal would not be put to the test.
    ASSERT_TRUE(screenshot(compositor, "HEADLESS-1", &seen));
    ASSERT_EQ(seen.width, 8200) << "sway did not make the output that large";
    CopyClient client;
    ASSERT_TRUE(connectCopyClient(compositor, &client));
    std::vector<DecodedPicture> screens;
    std::string said;
    EXPECT_TRUE(copyTheOutput(client, &screens, &problem, &said)) << problem;
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(said, "test: --desktop: HEADLESS-1: too large (8200 x 64 pixels)\n");
    disconnectCopyClient(client);
    stopCompositor(compositor);
}

}  // namespace
