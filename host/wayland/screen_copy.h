#pragma once

#include <wayland-client.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pictures/decoded_picture.h"

// Pictures of outputs through wlroots' screen-copy protocol (zwlr_screencopy_manager_v1, as
// sway, Hyprland, river and Wayfire offer it), into shared memory.

struct OutputToCopy {
    wl_output* output = nullptr;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;  // as its geometry event gives it
    std::string name;                            // for the messages
};

// The picture of each output as the user sees it, at its full resolution (its scale's pixels,
// turned and mirrored as its transform says), upright RGB, into screens: one for each output
// that could be copied, in their order. An output that cannot be (the compositor's failed
// event, a format the saver does not read, larger than kLargestScreenSide either way) is left
// out with a line "SAYING: OUTPUT: WHY" to messages, saying being the program and the option as
// typed ("vorlane-wayland: -desktop"). False, with problem saying why, when the compositor
// lacks the protocol or does not answer.
bool copyOutputs(wl_display* display, const std::vector<OutputToCopy>& outputs,
                 std::vector<DecodedPicture>* screens, std::string* problem, std::FILE* messages,
                 const char* saying);

// Where the pixel (x, y) of a picture shown upright lies in a buffer that the output's
// transform turned (and mirrored); uprightWidth × uprightHeight is the upright picture's size.
void transformedPixel(int transform, int uprightWidth, int uprightHeight, int x, int y,
                      int* bufferX, int* bufferY);
