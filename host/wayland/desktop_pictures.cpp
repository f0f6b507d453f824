#include "host/wayland/desktop_pictures.h"

#include <string>
#include <vector>

#include "host/linux/stop_request.h"
#include "host/wayland/screen_copy.h"

void prepareDesktopPictures(WaylandSession& session, const char* outputName,
                            const char* desktopOption, PictureLoaderSettings* settings) {
    std::vector<OutputToCopy> outputs;
    for (const std::unique_ptr<WaylandOutput>& output : session.outputs) {
        if (!output->described) continue;
        if (outputName != nullptr && output->name != outputName) continue;
        outputs.push_back({output->output, output->transform, output->name});
    }
    std::vector<DecodedPicture> screens;
    std::string problem;
    const std::string saying = std::string(settings->program) + ": " + desktopOption;
    if (!copyOutputs(session.display, outputs, &screens, &problem, settings->messages,
                     saying.c_str())) {
        // A lost compositor or a stop signal ends the saver in a moment, with its own one line
        // or none: a line about the copy would only come before it.
        if (wl_display_get_error(session.display) != 0 || stopRequestSignal() != 0) return;
        std::fprintf(settings->messages, "%s: %s; showing the carried pictures\n", saying.c_str(),
                     problem.c_str());
        return;
    }
    if (screens.empty()) {
        std::fprintf(settings->messages,
                     "%s: no output could be copied; showing the carried pictures\n",
                     saying.c_str());
        return;
    }
    settings->screens = std::move(screens);
}
