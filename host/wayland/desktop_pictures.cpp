#include "host/wayland/desktop_pictures.h"

#include <string>
#include <vector>

#include "host/linux/stop_request.h"
#include "host/wayland/screen_copy.h"

void prepareDesktopPictures(WaylandSession& session, const char* outputName,
                            PictureLoaderSettings* settings) {
    std::vector<OutputToCopy> outputs;
    for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
        if (!output->described) continue;
        if (outputName != nullptr && output->name != outputName) continue;
        outputs.push_back({output->output, output->transform, output->name});
    }
    std::vector<DecodedPicture> screens;
    std::string problem;
    if (!copyOutputs(session.display, outputs, &screens, &problem, settings->messages,
                     settings->program)) {
        // A lost compositor or a stop signal ends the saver in a moment, with its own one line
        // or none: a line about the copy would only come before it.
        if (wl_display_get_error(session.display) != 0 || stopRequestSignal() != 0) return;
        std::fprintf(settings->messages, "%s: --desktop: %s; showing the carried pictures\n",
                     settings->program, problem.c_str());
        return;
    }
    if (screens.empty()) {
        std::fprintf(settings->messages,
                     "%s: --desktop: no output could be copied; showing the carried pictures\n",
                     settings->program);
        return;
    }
    settings->screens = std::move(screens);
}
